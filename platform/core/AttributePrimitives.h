/// \file
/// What the attribute reads and writes of files and folders (File::Attributes,
/// SetAttributes, DateLastAccessed, Type) need of a system, beside
/// Primitives: one implementation per system, reached by
/// Primitives::Attributes(). What is reported and what can be set is decided
/// once, in platform/core/Attributes.h, over these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"
#include "platform/core/Looking.h"
#include "zk_platform_export.h"

namespace platform::core {

class ZK_PLATFORM_EXPORT AttributePrimitives {
 public:
  virtual ~AttributePrimitives() = default;

  /// The attribute bits (platform::attr) that SetAttributesOf can change on
  /// this system; the others are the system's to report only.
  virtual std::int32_t Settable() const noexcept = 0;

  /// The attribute bits of the file or folder `full`, read anew: Alias where
  /// `full` itself is a link, the rest of what it leads to. False where it
  /// is missing.
  virtual bool AttributesOf(const std::string& full, std::int32_t& bits) = 0;

  /// Makes the Settable() bits of `full` those of `bits` (which holds no
  /// other bit), through the system's rule for changes (a refused link or
  /// entry is 70). False, having changed nothing, where `full` is missing.
  virtual bool SetAttributesOf(const std::string& full, std::int32_t bits) = 0;

  /// When `full` was last read, as the file system records it (after
  /// following links). False where it is missing.
  virtual bool LastAccessedOf(const std::string& full, DateTime& when) = 0;

  /// @{
  /// Whether this system's reads of the bits and of the access time also
  /// say what `full` is now, a link followed (AttributesAndKindOf,
  /// LastAccessedAndKindOf), so that a file or folder object asks once per
  /// read instead of looking at its entry first. False by default; the two
  /// are called only where it is true.
  virtual bool ReadsTellKind() const noexcept { return false; }
  /// AttributesOf, and `kind`: kFile or kFolder (false for anything else).
  virtual bool AttributesAndKindOf(const std::string& /*full*/, std::int32_t& /*bits*/,
                                   EntryKind& /*kind*/) {
    Raise(err::kInvalidCall);
  }
  /// LastAccessedOf, and `kind`: kFile or kFolder (false for anything else).
  virtual bool LastAccessedAndKindOf(const std::string& /*full*/, DateTime& /*when*/,
                                     EntryKind& /*kind*/) {
    Raise(err::kInvalidCall);
  }
  /// @}

  /// The system's description of the type of an entry called `name` (a
  /// folder when `folder`), from the system's own data; "" where the system
  /// has none, which is no failure.
  virtual std::string TypeOf(const std::string& name, bool folder) = 0;
};

}  // namespace platform::core
