/// \file
/// The program's own information: where its executable is, and its title.
/// Defined by the host's target (platform/host/posix/AppInfo.cpp on Linux).
#pragma once

#include <string>

#include "zk_platform_export.h"

namespace platform {

/// The separator of the host's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

/// The folder that holds the program's executable, without a trailing
/// separator unless it is the root. Empty when it cannot be found out.
ZK_PLATFORM_EXPORT std::string AppPath();

/// The program's title: the executable's name without extension, until the
/// program sets its own.
ZK_PLATFORM_EXPORT std::string AppTitle();
/// Sets the title that AppTitle() returns from now on.
ZK_PLATFORM_EXPORT void SetAppTitle(std::string title);

}  // namespace platform
