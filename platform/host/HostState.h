/// \file
/// What the host services keep that does not depend on the system: the title
/// the program set, and the hook that answers CurrentDirectory(). Kept in
/// zk_host beside the services, so that each system's half (platform/host/
/// posix/, platform/host/win32/) implements only the system's part of
/// AppTitle() and CurrentDirectory() (its own AppInfo.cpp and
/// CurrentDirectory.cpp). Internal: not installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host/CurrentDirectory.h"
#include "zk_platform_export.h"

namespace platform::host {

/// The title given to SetAppTitle(), if the program gave one.
ZK_PLATFORM_EXPORT std::optional<std::string> SetTitle();

/// A file name without its extension (the part from the last '.' on, unless
/// that '.' begins the name): the title of a program of that name.
ZK_PLATFORM_EXPORT std::string TitleOfFileName(std::string_view fileName);

/// The hook installed with SetCurrentDirectoryHook(), or empty.
ZK_PLATFORM_EXPORT CurrentDirectoryHook InstalledCurrentDirectoryHook();

}  // namespace platform::host
