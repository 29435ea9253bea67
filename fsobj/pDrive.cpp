#include "fsobj/pDrive.h"

#include "fsobj/internal/Need.h"

using fsobj::detail::Need;

std::int64_t pDrive::AvailableSpace() const { return Need(Obj).AvailableSpace(); }
std::int64_t pDrive::FreeSpace() const { return Need(Obj).FreeSpace(); }
std::int64_t pDrive::TotalSize() const { return Need(Obj).TotalSize(); }
std::string pDrive::DriveLetter() const { return Need(Obj).DriveLetter(); }
std::int32_t pDrive::DriveType() const { return Need(Obj).DriveType(); }
std::string pDrive::FileSystem() const { return Need(Obj).FileSystem(); }
bool pDrive::IsReady() const { return Need(Obj).IsReady(); }
std::string pDrive::Path() const { return Need(Obj).Path(); }
platform::Ref<platform::Folder> pDrive::RootFolder() const { return Need(Obj).RootFolder(); }
std::int32_t pDrive::SerialNumber() const { return Need(Obj).SerialNumber(); }
std::string pDrive::ShareName() const { return Need(Obj).ShareName(); }
std::string pDrive::VolumeName() const { return Need(Obj).VolumeName(); }
