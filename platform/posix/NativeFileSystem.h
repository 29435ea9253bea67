/// \file
/// The native file-system component of the host (POSIX syntax on Linux).
#pragma once

#include "platform/api/FileSystem.h"

namespace platform::posix {

/// A new native component, the class registered as "Scripting.FileSystemObject".
Ref<FileSystem> MakeFileSystem();

}  // namespace platform::posix
