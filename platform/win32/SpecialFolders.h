/// \file
/// The special folders of Windows and the version information of its files,
/// for the component's GetSpecialFolder and GetFileVersion.
#pragma once

#include "platform/core/SpecialPrimitives.h"

namespace platform::win32 {

/// The system's own answers, one object for the process:
/// - the Windows folder (0) is GetWindowsDirectoryW's, the system folder
///   (1) GetSystemDirectoryW's, the temporary folder (2) GetTempPathW's
///   (TMP, TEMP, USERPROFILE or the Windows folder, as the system picks);
/// - FileVersion reads the file's VERSIONINFO resource (its fixed part, the
///   file version) as "major.minor.build.revision"; a file without one, or
///   that is no program file, gives "". A file the system cannot open fails
///   with the mapping of host/win32/WinError.h.
core::SpecialPrimitives& SpecialFolders() noexcept;

}  // namespace platform::win32
