/*
 * Reads a drive's properties by forwarding to the component object in Obj, which Need yields or
 * else fails with 91. The wrapper keeps no values of its own, so two reads can differ when the
 * drive changes in between.
 */
#include "fsobj/pDrive.h"

#include "fsobj/internal/Narrow.h"
#include "fsobj/internal/Need.h"

using fsobj::detail::Need;
using fsobj::detail::ToInt32;

// The component counts in 64 bits; ToInt32 narrows, so a figure of 3,000,000,000 bytes fails with
// 6 instead of wrapping to a negative number.
std::int32_t pDrive::AvailableSpace() const { return ToInt32(Need(Obj).AvailableSpace()); }
std::int32_t pDrive::FreeSpace() const { return ToInt32(Need(Obj).FreeSpace()); }
std::int32_t pDrive::TotalSize() const { return ToInt32(Need(Obj).TotalSize()); }
std::string pDrive::DriveLetter() const { return Need(Obj).DriveLetter(); }
std::int32_t pDrive::DriveType() const { return Need(Obj).DriveType(); }
std::string pDrive::FileSystem() const { return Need(Obj).FileSystem(); }
bool pDrive::IsReady() const { return Need(Obj).IsReady(); }
std::string pDrive::Path() const { return Need(Obj).Path(); }
platform::Ref<platform::Folder> pDrive::RootFolder() const { return Need(Obj).RootFolder(); }
std::int32_t pDrive::SerialNumber() const { return Need(Obj).SerialNumber(); }
std::string pDrive::ShareName() const { return Need(Obj).ShareName(); }
std::string pDrive::VolumeName() const { return Need(Obj).VolumeName(); }
