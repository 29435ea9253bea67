#include "platform/win32/WinFileOps.h"

#include <memory>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

// Lets others read, write, rename and delete the entry while a handle for its attributes is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// High 1 and low 0 give 4294967296. A high part of 0x80000000 or more comes out negative, which
// ReadTreeEntries tests for.
std::int64_t SizeOf(DWORD high, DWORD low) noexcept {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

EntryKind KindOf(DWORD attributes) noexcept {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

// Opens `full` for its attributes only, following links. Such an open is
// not subject to sharing, so a file held open without sharing still
// answers.
UniqueHandle OpenForAttributes(const std::wstring& full, DWORD flags = 0, DWORD access = 0) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. A failed open gives an empty
  // handle, which the caller has to test.
  return UniqueHandle(CreateFileW(ApiPath(full).c_str(), FILE_READ_ATTRIBUTES | access, kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                  nullptr));
}

}  // namespace

DateTime FromFileTime(const FILETIME& ft) noexcept {
  // 100 ns ticks since 1601-01-01; the Unix epoch lies 11644473600 s later.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The constant is those seconds in ticks, so 116444736010000000 ticks are one second after the
  // epoch. Earlier times come out negative.
  const std::int64_t since1970 = static_cast<std::int64_t>(ticks) - 116444736000000000LL;
  return DateTime(std::chrono::duration_cast<DateTime::duration>(
      std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(since1970)));
}

bool StatusOf(const std::wstring& full, Status& status) {
  if (IsDevicePath(full)) {
    status = Status{};
    status.kind = EntryKind::kOther;
    return true;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ApiPath(full).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD e = GetLastError();
    if (IsNotThere(e)) return false;
    RaiseError(e, "GetFileAttributesExW", full);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link: what it leads to counts.
    UniqueHandle h = OpenForAttributes(full);
    if (!h) {
      const DWORD e = GetLastError();
      if (IsNotThere(e)) return false;  // a dangling link
      RaiseError(e, "CreateFileW", full);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.Get(), &info)) {
      RaiseLastError("GetFileInformationByHandle", full);
    }
    status.kind =
        GetFileType(h.Get()) == FILE_TYPE_DISK ? KindOf(info.dwFileAttributes) : EntryKind::kOther;
    status.attributes = info.dwFileAttributes;
    status.size = SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
    status.created = FromFileTime(info.ftCreationTime);
    status.modified = FromFileTime(info.ftLastWriteTime);
    return true;
  }
  status.kind = KindOf(data.dwFileAttributes);
  status.attributes = data.dwFileAttributes;
  status.size = SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
  status.created = FromFileTime(data.ftCreationTime);
  status.modified = FromFileTime(data.ftLastWriteTime);
  return true;
}

EntryKind Probe(const std::wstring& full) {
  Status s;
  return StatusOf(full, s) ? s.kind : EntryKind::kMissing;
}

void RaiseFileMissing(const std::wstring& full, std::string_view call, DWORD error) {
  const std::wstring parent = ParentOf(full);
  const DWORD meant = parent != full && Probe(parent) != EntryKind::kFolder ? ERROR_PATH_NOT_FOUND
                                                                            : ERROR_FILE_NOT_FOUND;
  Raise(ErrorNumber(meant, full), Cause(error, call, full));
}

std::wstring ShortPathOf(const std::wstring& full) {
  const std::wstring api = ApiPath(full);
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetShortPathNameW(api.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) RaiseLastError("GetShortPathNameW", full);
    if (n < buf.size()) {
      buf.resize(n);
      return FromApiPath(buf);
    }
    buf.assign(n + 1, L'\0');
  }
}

std::wstring StoredName(const std::wstring& full) {
  if (IsRoot(full)) return {};
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(ApiPath(full).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                              nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) RaiseLastError("FindFirstFileExW", full);
  FindClose(h);
  return data.cFileName;
}

}  // namespace platform::win32
