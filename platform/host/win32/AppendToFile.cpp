// Appending to the log file on Windows (platform/host/AppendToFile.h), with
// append-only access.
#include "platform/host/AppendToFile.h"

#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinPaths.h"

namespace platform {

bool AppendToFile(const std::string& path, std::string_view bytes) noexcept {
  if (path.empty() || bytes.size() > 0x7fffffffu) return false;
  try {
    // Made full and long-path safe as the component makes its paths (a
    // reserved device name or a stream on the way is refused).
    const win32::FullPath full = win32::CheckedPath(path);
    if (full.folderOnly || win32::IsDevicePath(full.full)) return false;
    const std::wstring wide = win32::ApiPath(full.full);
    // Append-only access puts every write at the end of the file, in one
    // piece among concurrent writers. A link is not followed (the log must
    // be a file of its own), nor is anything but a file of a disk written.
    HANDLE h =
        CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileType(h) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info;
    ok = ok && GetFileInformationByHandle(h, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    DWORD written = 0;
    ok = ok && WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
    return CloseHandle(h) && ok;
  } catch (...) {
    return false;
  }
}

}  // namespace platform
