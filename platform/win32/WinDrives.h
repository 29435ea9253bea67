/// \file
/// The drives of the Windows component: the lettered drives the system
/// lists (GetLogicalDriveStringsW) and the shares named as "\\server\share",
/// with GetDriveTypeW, GetVolumeInformationW, GetDiskFreeSpaceExW and, for a
/// network drive's share, WNetGetConnectionW.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/DrivePrimitives.h"

namespace platform::win32 {

/// The key of the drive the text `driveName` names, by its form alone: "C:" for
/// "c", "C:" and "C:\" (either case, "/" for "\" too), "\\server\share" for
/// that share with or without a final separator. 0 with `key` set, or 5
/// for a text that names no drive (empty, a NUL, a path below a drive's
/// root, a share without a server or a name).
std::int32_t DriveKeyOf(std::string_view driveName, std::string& key);

/// A drive is known by "C:" or "\\server\share"; Drives lists the lettered
/// ones, as the system does. DriveLetter is the letter ("" for a share),
/// the root folder "C:\" or "\\server\share\".
std::unique_ptr<core::DrivePrimitives> MakeWinDrives();

}  // namespace platform::win32
