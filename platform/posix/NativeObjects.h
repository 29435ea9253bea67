// The file and folder objects of the native component. Each is bound to a
// normalised absolute path and asks the file system anew on every member:
// once the file is gone (or has become a folder), every member of a file
// fails with 53; once the folder is gone, every member of a folder fails
// with 76.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace platform::posix {

// `abs` must be normalised and absolute (Paths.h).
Ref<File> MakeFile(std::string abs);
Ref<Folder> MakeFolder(std::string abs);

}  // namespace platform::posix
