// The program's own information: where its executable is, and its title.
// Defined by the host's target (platform/posix/AppInfo.cpp on Linux).
#pragma once

#include <string>

namespace platform {

// The separator of the host's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folder that holds the program's executable, without a trailing
// separator unless it is the root. Empty when it cannot be found out.
std::string AppPath();

// The program's title: the executable's name without extension, until the
// program sets its own.
std::string AppTitle();
void SetAppTitle(std::string title);

}  // namespace platform
