/// \file
/// The process's current directory, behind a process-wide hook so that tests
/// can give a current directory of another path syntax. Defined by the
/// host's target (platform/host/posix/CurrentDirectory.cpp on Linux).
#pragma once

#include <functional>
#include <string>

#include "zk_platform_export.h"

namespace platform {

/// The process's current directory. Throws platform::Failure when it cannot
/// be read (for instance when it was removed).
ZK_PLATFORM_EXPORT std::string CurrentDirectory();

/// Answers CurrentDirectory() in place of the process (throws as it does).
using CurrentDirectoryHook = std::function<std::string()>;
/// Replaces how CurrentDirectory() is answered (empty: the process's own);
/// returns the hook it replaces.
ZK_PLATFORM_EXPORT CurrentDirectoryHook SetCurrentDirectoryHook(CurrentDirectoryHook hook);

}  // namespace platform
