/// \file
/// What the component's behaviour (Component.h) needs of a system: a narrow
/// set of primitives, one implementation per system (POSIX, Win32) and one
/// in memory for the tests, split by concern: the path rules (PathRules.h),
/// looks by full path (Looking.h), the operations relative to a folder held
/// open (FolderHandle.h), and the services below. The primitives differ
/// from system to system; everything the component decides from their
/// answers (which failure a missing source gets, the wildcard selection and
/// the read-only rule, the open modes, the chain level without exceptions,
/// where a copy goes, the walks over trees and the size of one, the reads
/// of the objects bound to their path) is written once, over them.
///
/// Paths given to a primitive are full paths in the component's syntax, as
/// Locate made them. A primitive throws platform::Failure with the
/// component's numbers unless it says otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/ByteChannel.h"
#include "platform/core/DrivePrimitives.h"
#include "platform/core/FolderHandle.h"
#include "platform/core/Looking.h"
#include "platform/core/PathRules.h"
#include "platform/core/SpecialPrimitives.h"
#include "platform/core/TextCodec.h"
#include "zk_platform_export.h"

namespace platform::core {

class AttributePrimitives;

class ZK_PLATFORM_EXPORT Primitives : public PathRules, public Looking, public FolderOps {
 public:
  ~Primitives() override = default;

  /// @{ Attributes (AttributePrimitives.h): the system's attribute reads and
  /// writes, or null where it has none (the members that need them fail
  /// with 5 then, and Type gives its fallback text).
  virtual AttributePrimitives* Attributes() { return nullptr; }
  /// @}

  /// @{ Text formats.
  /// The system's 8-bit text form, for the streams of format 0 and -2
  /// (MakeBufferedTextStream); null where it is UTF-8, whose bytes the
  /// stream passes as they are (POSIX, and Windows with the UTF-8 code page).
  virtual std::shared_ptr<const EightBitCodec> EightBitText() { return nullptr; }
  /// @}

  /// @{ Long work.
  /// Lets the window process its pending events: the text streams call it
  /// every few MiB while they gather or pass over a long line. The
  /// component's maker, above the host services, answers it with the
  /// host's event pump (platform::DoEvents); the core itself knows no host.
  virtual void PumpEvents() = 0;
  /// @}

  /// @{ The process's standard streams: a channel over input (0), output
  /// (1) or error (2) whose Close leaves the process's own open; null where
  /// the system has none.
  virtual std::unique_ptr<ByteChannel> StandardStream(std::int32_t which) {
    static_cast<void>(which);
    return nullptr;
  }
  /// @}

  /// @{ Drives.
  /// The system's drives (DrivePrimitives.h), owned by these primitives;
  /// null where the system has none, and every drive member of the
  /// component then fails with 5.
  virtual DrivePrimitives* Drives() { return nullptr; }
  /// @}

  /// @{ The system's special folders and the version information of files
  /// (SpecialPrimitives.h); null for a system that has neither.
  virtual SpecialPrimitives* Special() noexcept { return nullptr; }
  /// @}
};

}  // namespace platform::core
