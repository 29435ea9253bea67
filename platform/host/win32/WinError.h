/// \file
/// The one mapping of the system's error codes (GetLastError) to the
/// component's failure numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinApi.h"

namespace platform::win32 {

/// The failure number of the system error `error`:
///   file not found 53; path not found, bad network path or name, a file
///   used as a folder 76; access denied, sharing and lock violations, a
///   write-protected medium, a delete pending, a privilege not held 70;
///   file or folder exists 58; disk full or quota 61; an invalid name or a
///   name too long 52; a drive that is not there 68; a drive not ready 71;
///   out of memory 7; an invalid parameter 5; the end of a file 62;
///   anything else 75.
std::int32_t FailureNumber(DWORD error) noexcept;

/// The cause of a failure of the system call `call` on the full path `path`
/// with `error`: the code, the call and the path in UTF-8.
SystemCause Cause(DWORD error, std::string_view call, std::wstring_view path);

/// Throws the failure for `error`, which `call` ("CreateFileW", ...) met
/// while working on the full path `path` (WinPaths.h; "" for a call on an
/// open handle that has none). A "not found" on a path whose drive letter
/// names no drive of the system is 68: Windows and Wine report a missing
/// drive as a missing path, and users of the platform know it as "Device
/// unavailable".
[[noreturn]] void RaiseError(DWORD error, std::string_view call, const std::wstring& path);

/// The number RaiseError(error, path) throws, without throwing.
std::int32_t ErrorNumber(DWORD error, const std::wstring& path = {}) noexcept;

/// RaiseError(GetLastError(), call, path).
[[noreturn]] void RaiseLastError(std::string_view call, const std::wstring& path);

/// Whether `error` says that the thing asked for is not there (the file,
/// a folder on its way, its drive, its share), so that an existence test
/// answers false rather than failing.
bool IsNotThere(DWORD error) noexcept;

}  // namespace platform::win32
