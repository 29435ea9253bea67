// Appending to the log file on Windows (platform/host/AppendToFile.h), with
// append-only access, relative to the log's folder reached by the resolver.
#include "platform/host/AppendToFile.h"

#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinNative.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinResolve.h"

namespace platform {

bool AppendToFile(const std::string& path, std::string_view bytes) noexcept {
  if (path.empty() || bytes.size() > 0x7fffffffu) return false;
  try {
    // Made full and long-path safe as the component makes its paths (a
    // reserved device name or a stream on the way is refused).
    const win32::FullPath full = win32::CheckedPath(path);
    if (full.folderOnly || win32::IsDevicePath(full.full)) return false;
    // The log's folder through the resolver (a link on the way only where
    // the trust rule follows it), and the file relative to it, as itself.
    // Append-only access puts every write at the end of the file, in one
    // piece among concurrent writers. A link is not followed (the log must
    // be a file of its own), nor is anything but a file of a disk written.
    win32::native::OpenFor how;
    how.access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    how.disposition = FILE_OPEN_IF;
    how.options = FILE_NON_DIRECTORY_FILE;
    how.attributes = FILE_ATTRIBUTE_NORMAL;
    win32::UniqueHandle file;
    if (win32::OpenResolved(full.full, how, false, file) < 0) return false;
    HANDLE h = file.Get();
    // Any reparse point is refused, not only a link: one look at the handle.
    FILE_ATTRIBUTE_TAG_INFO info;
    bool ok = GetFileType(h) == FILE_TYPE_DISK &&
              GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info) &&
              !(info.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    DWORD written = 0;
    ok = ok && WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
    return file.Close() && ok;
  } catch (...) {
    return false;
  }
}

}  // namespace platform
