#include "platform/host/win32/WinError.h"

#include <algorithm>
#include <iterator>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

// Not declared by every SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// The drive letter of a full path "X:\...", or 0.
wchar_t DriveLetter(const std::wstring& path) noexcept {
  if (path.size() >= 2 && path[1] == L':') {
    const wchar_t c = path[0];
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) return c;
  }
  return 0;
}

// The failure number of each system code that has one of its own; every
// other code is 75.
struct Mapping {
  DWORD error;
  std::int32_t number;
};
constexpr Mapping kMappings[] = {
    {ERROR_FILE_NOT_FOUND, err::kFileNotFound},
    {ERROR_PATH_NOT_FOUND, err::kPathNotFound},
    {ERROR_BAD_NETPATH, err::kPathNotFound},
    {ERROR_BAD_NET_NAME, err::kPathNotFound},
    {ERROR_DIRECTORY, err::kPathNotFound},
    {ERROR_ACCESS_DENIED, err::kPermissionDenied},
    {ERROR_SHARING_VIOLATION, err::kPermissionDenied},
    {ERROR_LOCK_VIOLATION, err::kPermissionDenied},
    {ERROR_WRITE_PROTECT, err::kPermissionDenied},
    {ERROR_DELETE_PENDING, err::kPermissionDenied},
    {ERROR_PRIVILEGE_NOT_HELD, err::kPermissionDenied},
    {ERROR_CANT_ACCESS_FILE, err::kPermissionDenied},
    {ERROR_CURRENT_DIRECTORY, err::kPermissionDenied},
    {ERROR_DIR_NOT_EMPTY, err::kPermissionDenied},
    {ERROR_FILE_EXISTS, err::kFileAlreadyExists},
    {ERROR_ALREADY_EXISTS, err::kFileAlreadyExists},
    {ERROR_DISK_FULL, err::kDiskFull},
    {ERROR_HANDLE_DISK_FULL, err::kDiskFull},
    {kErrorDiskQuotaExceeded, err::kDiskFull},
    {ERROR_INVALID_NAME, err::kBadFileName},
    {ERROR_BAD_PATHNAME, err::kBadFileName},
    {ERROR_FILENAME_EXCED_RANGE, err::kBadFileName},
    {ERROR_INVALID_HANDLE, err::kBadFileName},
    {ERROR_INVALID_DRIVE, err::kDeviceUnavailable},
    {ERROR_BAD_UNIT, err::kDeviceUnavailable},
    {ERROR_DEV_NOT_EXIST, err::kDeviceUnavailable},
    {ERROR_NOT_READY, err::kDiskNotReady},
    {ERROR_NOT_ENOUGH_MEMORY, err::kOutOfMemory},
    {ERROR_OUTOFMEMORY, err::kOutOfMemory},
    {ERROR_INVALID_PARAMETER, err::kInvalidCall},
    {ERROR_HANDLE_EOF, err::kInputPastEnd},
};

// The codes that say that what was asked for is not there: the file, a
// folder on its way, its drive, its share.
constexpr DWORD kNotThere[] = {
    ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_NETPATH,  ERROR_BAD_NET_NAME,
    ERROR_DIRECTORY,      ERROR_INVALID_NAME,   ERROR_BAD_PATHNAME, ERROR_INVALID_DRIVE,
    ERROR_BAD_UNIT,       ERROR_DEV_NOT_EXIST,  ERROR_NOT_READY,
};

bool DriveIsThere(wchar_t letter) noexcept {
  const int index = (letter >= L'a') ? letter - L'a' : letter - L'A';
  return (GetLogicalDrives() >> index) & 1u;
}

}  // namespace

std::int32_t FailureNumber(DWORD error) noexcept {
  for (const Mapping& m : kMappings) {
    if (m.error == error) return m.number;
  }
  return err::kPathFileAccess;
}

std::int32_t ErrorNumber(DWORD error, const std::wstring& path) noexcept {
  std::int32_t number = FailureNumber(error);
  if (number == err::kFileNotFound || number == err::kPathNotFound) {
    if (const wchar_t letter = DriveLetter(path); letter != 0 && !DriveIsThere(letter)) {
      number = err::kDeviceUnavailable;
    }
  }
  return number;
}

SystemCause Cause(DWORD error, std::string_view call, std::wstring_view path) {
  return SystemCause{static_cast<std::int32_t>(error), std::string(call), Utf8(path)};
}

void RaiseError(DWORD error, std::string_view call, const std::wstring& path) {
  Raise(ErrorNumber(error, path), Cause(error, call, path));
}

void RaiseLastError(std::string_view call, const std::wstring& path) {
  RaiseError(GetLastError(), call, path);
}

bool IsNotThere(DWORD error) noexcept {
  return std::find(std::begin(kNotThere), std::end(kNotThere), error) != std::end(kNotThere);
}

}  // namespace platform::win32
