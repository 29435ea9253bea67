// The log file's text on Windows (platform/host/LogFileText.h): the system's ANSI
// code page, converted in WinText.cpp.
#include "platform/host/LogFileText.h"

#include "platform/host/win32/WinText.h"

namespace platform {

std::string LogFileText(std::string_view text) noexcept { return win32::AnsiCodePage(text); }

}  // namespace platform
