#include "platform/win32/WinError.h"

#include "platform/Failure.h"

namespace platform::win32 {
namespace {

// Not declared by every SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// The drive letter of a full path "X:\...", or 0.
wchar_t DriveLetter(const std::wstring& path) noexcept {
  // Only a letter and colon at the very start count, so a share or a path with the "\\?\" prefix
  // gives 0 and skips the drive check.
  if (path.size() >= 2 && path[1] == L':') {
    const wchar_t c = path[0];
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) return c;
  }
  return 0;
}

bool DriveIsThere(wchar_t letter) noexcept {
  // Either case of a letter gives the same bit: 'c' and 'C' are both 2.
  const int index = (letter >= L'a') ? letter - L'a' : letter - L'A';
  return (GetLogicalDrives() >> index) & 1u;
}

}  // namespace

std::int32_t FailureNumber(DWORD error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return err::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return err::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
      return err::kPermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return err::kFileAlreadyExists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return err::kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_HANDLE:
      return err::kBadFileName;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return err::kDeviceUnavailable;
    case ERROR_NOT_READY:
      return err::kDiskNotReady;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return err::kOutOfMemory;
    case ERROR_INVALID_PARAMETER:
      return err::kInvalidCall;
    case ERROR_HANDLE_EOF:
      return err::kInputPastEnd;
    default:
      return err::kPathFileAccess;
  }
}

std::int32_t ErrorNumber(DWORD error, const std::wstring& path) noexcept {
  std::int32_t number = FailureNumber(error);
  // A path not found on "Q:\a.txt" becomes 68 instead of 76 when there is no drive Q. Other
  // numbers, such as that of a denied access, are left alone.
  if (number == err::kFileNotFound || number == err::kPathNotFound) {
    if (const wchar_t letter = DriveLetter(path); letter != 0 && !DriveIsThere(letter)) {
      number = err::kDeviceUnavailable;
    }
  }
  return number;
}

void RaiseError(DWORD error, const std::wstring& path) { Raise(ErrorNumber(error, path)); }

// Reads the code at the time of the call, so nothing that can change it may run between the
// failing system call and this one.
void RaiseLastError(const std::wstring& path) { RaiseError(GetLastError(), path); }

bool IsNotThere(DWORD error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
      return true;
    default:
      return false;
  }
}

}  // namespace platform::win32
