// The file and folder objects of the Windows component. Each is bound to a
// full path (WinPaths.h) and asks the file system anew on every member:
// once the file is gone (or has become a folder), every member of a file
// fails with 53; once the folder is gone, every member of a folder fails
// with 76.
#pragma once

#include <string>

#include "platform/FileSystem.h"
#include "platform/core/Drives.h"

namespace platform::win32 {

Ref<File> MakeFile(std::wstring full);
Ref<Folder> MakeFolder(std::wstring full);

// The drives of the component (WinDrives.h), their root folders made by
// MakeFolder: what a File's and a Folder's Drive reach.
const core::DriveSystem& Drives();

}  // namespace platform::win32
