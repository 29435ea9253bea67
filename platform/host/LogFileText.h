/// \file
/// The bytes the error log writes for its text, in the encoding the host's
/// log files are read in. Defined by the host's target
/// (platform/host/posix/LogFileText.cpp on Linux,
/// platform/host/win32/LogFileText.cpp on Windows).
#pragma once

#include <string>
#include <string_view>

#include "zk_platform_export.h"

namespace platform {

/// The bytes that the error log writes for the UTF-8 `text`: the text itself
/// on POSIX systems; on Windows the text in the system's ANSI code page,
/// each character the code page lacks (and each byte that is not UTF-8)
/// written as '?'. Never fails: when no memory is left, the result is empty.
ZK_PLATFORM_EXPORT std::string LogFileText(std::string_view text) noexcept;

}  // namespace platform
