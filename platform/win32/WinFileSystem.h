// The Windows file-system component (Windows path syntax), written on the
// Win32 wide-character API only. docs/component.md gives its behaviour.
#pragma once

#include "platform/FileSystem.h"

namespace platform::win32 {

// A new Windows component, the class registered as
// "Scripting.FileSystemObject" in Windows builds.
Ref<FileSystem> MakeFileSystem();

}  // namespace platform::win32
