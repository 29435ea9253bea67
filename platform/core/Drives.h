/// \file
/// The component's drives, written once over a system's drive primitives
/// (DrivePrimitives.h): the Drive object, bound to its drive's key and
/// asking anew on every read, and the collection of the drives.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/core/Primitives.h"
#include "zk_platform_export.h"

namespace platform::core {

/// What the drives of a component reach: the system's drive primitives and
/// the maker of a drive's root folder (an object of the component, bound to
/// the full path it is given).
struct DriveSystem {
  std::shared_ptr<DrivePrimitives> drives;
  std::function<Ref<Folder>(const std::string& root)> folderAt;
};

/// The drives of `primitives`, whose folders are the core's (BindFolder); 5
/// where the system has none (Primitives::Drives() is null).
ZK_PLATFORM_EXPORT DriveSystem DrivesOf(std::shared_ptr<Primitives> primitives);

/// True when `driveName` names a drive that is there; false for one that is
/// not (68) and for a text that names no drive (5). Other failures pass.
ZK_PLATFORM_EXPORT bool DriveExists(const DriveSystem& system, const std::string& driveName);

/// The drive `driveName` names: 68 when it is not there, 5 for a text that names
/// no drive.
ZK_PLATFORM_EXPORT Ref<Drive> GetDrive(const DriveSystem& system, const std::string& driveName);

/// A snapshot of the system's drives.
ZK_PLATFORM_EXPORT Ref<DriveCollection> ListDrives(const DriveSystem& system);

/// The drive that holds the full path `full` (which is there).
ZK_PLATFORM_EXPORT Ref<Drive> DriveOf(const DriveSystem& system, const std::string& full);

/// The drive of the key `key`, bound to it: every read asks the primitives
/// anew; 68 once the drive is gone, 71 for what needs a medium that is
/// absent (FileSystem, SerialNumber, VolumeName, RootFolder, the sizes).
ZK_PLATFORM_EXPORT Ref<Drive> MakeDrive(const DriveSystem& system, std::string key);

}  // namespace platform::core
