// The one mapping of the system's error codes (GetLastError) to the
// component's failure numbers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/win32/WinApi.h"

namespace platform::win32 {

// The failure number of the system error `error`:
//   file not found 53; path not found, bad network path or name, a file
//   used as a folder 76; access denied, sharing and lock violations, a
//   write-protected medium, a delete pending, a privilege not held 70;
//   file or folder exists 58; disk full or quota 61; an invalid name or a
//   name too long 52; a drive that is not there 68; a drive not ready 71;
//   out of memory 7; an invalid parameter 5; the end of a file 62;
//   anything else 75.
std::int32_t FailureNumber(DWORD error) noexcept;

// Throws the failure for `error`, met while working on the full path
// `path` (WinPaths.h). A "not found" on a path whose drive letter names no
// drive of the system is 68: Windows and Wine report a missing drive as a
// missing path, and users of the platform know it as "Device unavailable".
[[noreturn]] void RaiseError(DWORD error, const std::wstring& path = {});

// The number RaiseError(error, path) throws, without throwing.
std::int32_t ErrorNumber(DWORD error, const std::wstring& path = {}) noexcept;

// RaiseError(GetLastError(), path).
[[noreturn]] void RaiseLastError(const std::wstring& path = {});

// Whether `error` says that the thing asked for is not there (the file,
// a folder on its way, its drive, its share), so that an existence test
// answers false rather than failing.
bool IsNotThere(DWORD error) noexcept;

}  // namespace platform::win32
