/// \file
/// pDrive, the wrapper of a drive object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pDrive: a drive object of the file-system component behind typed reads.
///
/// No member captures a failure: a failure of the component, or 91 on an
/// empty wrapper, passes to the caller and no last-error text changes. A
/// drive that is gone fails with 68; one without its medium with 71 for
/// every read but DriveLetter, DriveType, IsReady, Path and ShareName.
/// RootFolder hands out the component's own folder object.
class ZK_FSOBJ_EXPORT pDrive {
 public:
  /// The wrapped drive; empty when the wrapper is made. Anyone may assign it.
  platform::Ref<platform::Drive> Obj;

  /// @{
  /// Bytes the caller may still use, bytes free, the drive's size: the
  /// component's 64-bit numbers as they are, for a drive of any size.
  std::int64_t AvailableSpace() const;
  std::int64_t FreeSpace() const;
  std::int64_t TotalSize() const;
  /// @}
  /// The drive's letter ("C"); "" where drives have no letter.
  std::string DriveLetter() const;
  /// The kind of drive, one of platform::drivetype (Unknown 0, Removable 1,
  /// Fixed 2, Network 3, CDRom 4, RamDisk 5).
  std::int32_t DriveType() const;
  /// The type of the file system on the drive ("NTFS", "ext4").
  std::string FileSystem() const;
  /// False for a drive without its medium.
  bool IsReady() const;
  /// The drive's path: `C:`, `\\server\share`, a mount point on Linux.
  std::string Path() const;
  /// The drive's root folder.
  platform::Ref<platform::Folder> RootFolder() const;
  /// The volume's serial number, its 32 bits read as a signed number.
  std::int32_t SerialNumber() const;
  /// The share of a network drive; "" for others.
  std::string ShareName() const;
  /// The volume's label; "" where it has none.
  std::string VolumeName() const;
  /// True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }
};
