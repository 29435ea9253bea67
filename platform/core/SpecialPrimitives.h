/// \file
/// What the component asks a system for its special folders and for the
/// version information of a file, beside the primitives of files and
/// folders (Primitives.h, whose Special() hands it out). One per system
/// (platform/posix/, platform/win32/); a component whose primitives have
/// none fails GetSpecialFolder with 5 and answers GetFileVersion with "".
#pragma once

#include <cstdint>
#include <string>

#include "zk_platform_export.h"

namespace platform::core {

class ZK_PLATFORM_EXPORT SpecialPrimitives {
 public:
  virtual ~SpecialPrimitives() = default;

  /// The path of the special folder `folder` (platform::specialfolder, 0 to
  /// 2, checked by the caller) in the component's syntax, as the system
  /// names it; 5 where the system has no such folder.
  virtual std::string SpecialFolder(std::int32_t folder) = 0;

  /// The version the file `full` (a file, checked by the caller) carries,
  /// as "major.minor.build.revision"; "" when it carries none.
  virtual std::string FileVersion(const std::string& full) = 0;
};

}  // namespace platform::core
