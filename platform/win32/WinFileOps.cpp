#include "platform/win32/WinFileOps.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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
  return UniqueHandle(CreateFileW(ApiPath(full).c_str(), FILE_READ_ATTRIBUTES | access, kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                  nullptr));
}

struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileId&) const = default;
};

bool IdOf(HANDLE h, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// Whether `a` (held open) and the file at `b` are one file, by volume and
// file index.
bool SameFile(HANDLE a, const std::wstring& b) {
  UniqueHandle hb = OpenForAttributes(b);
  if (!hb) return false;
  FileId ia, ib;
  return IdOf(a, ia) && IdOf(hb.Get(), ib) && ia == ib;
}

// A name for a temporary file that no other process of this system picks.
std::wstring TemporaryName() {
  static std::atomic<unsigned> counter{0};
  wchar_t buf[64];
  std::swprintf(buf, 64, L".zk-%08lx%08x%08llx.tmp", GetCurrentProcessId(), counter++,
                static_cast<unsigned long long>(GetTickCount64()));
  return buf;
}

// Removes a file of our own, read-only or not; nothing is reported.
void RemoveQuietly(const std::wstring& full) noexcept {
  const std::wstring api = ApiPath(full);
  SetFileAttributesW(api.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(api.c_str());
}

struct FindCloser {
  void operator()(HANDLE h) const noexcept { FindClose(h); }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

// Starts an enumeration of the entries of `folder` that match `pattern`.
// Returns an empty handle when nothing matches; fails otherwise.
UniqueFind FindFirst(const std::wstring& folder, const std::wstring& pattern,
                     WIN32_FIND_DATAW& data) {
  const std::wstring search = ApiPath(Join(folder, pattern));
  HANDLE h = FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return {};
    RaiseError(e, "FindFirstFileExW", folder);
  }
  return UniqueFind(h);
}

bool IsDotEntry(const wchar_t* name) noexcept {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// The SID of the caller (the token's user) and the token's default owner
// of new objects (an elevated administrator's is the Administrators group).
struct CallerSids {
  std::unique_ptr<BYTE[]> user;
  std::unique_ptr<BYTE[]> owner;
};

std::unique_ptr<BYTE[]> TokenInfo(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  GetTokenInformation(token, what, nullptr, 0, &size);
  if (size == 0) return nullptr;
  auto buf = std::make_unique<BYTE[]>(size);
  if (!GetTokenInformation(token, what, buf.get(), size, &size)) return nullptr;
  return buf;
}

bool OwnerIs(PSID owner, PSID sid) noexcept { return owner && sid && EqualSid(owner, sid); }

}  // namespace

DateTime FromFileTime(const FILETIME& ft) noexcept {
  // 100 ns ticks since 1601-01-01; the Unix epoch lies 11644473600 s later.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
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

std::vector<std::wstring> ListFolder(const std::wstring& full, EntryKind kind,
                                     const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  UniqueFind find = FindFirst(full, pattern, data);
  if (!find) return names;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    EntryKind k = KindOf(data.dwFileAttributes);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      try {
        k = Probe(Join(full, data.cFileName));
      } catch (const Failure&) {
        continue;  // what the link leads to cannot be found out
      }
    }
    if (k == kind) names.emplace_back(data.cFileName);
  } while (FindNextFileW(find.get(), &data));
  if (const DWORD e = GetLastError(); e != ERROR_NO_MORE_FILES)
    RaiseError(e, "FindNextFileW", full);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    const int c = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                       static_cast<int>(b.size()), TRUE);
    return c == CSTR_LESS_THAN || (c == CSTR_EQUAL && a < b);
  });
  return names;
}

void CopyOne(const std::wstring& source, const std::wstring& destination, bool overwrite,
             BY_HANDLE_FILE_INFORMATION* read) {
  // The source stays open, without write or delete sharing, until the copy
  // has its name: nobody can change it, rename it or put another file in
  // its place in between.
  UniqueHandle src(CreateFileW(ApiPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!src) {
    const DWORD e = GetLastError();
    if (IsNotThere(e)) RaiseFileMissing(source, "CreateFileW", e);
    RaiseError(e, "CreateFileW", source);
  }
  if (GetFileType(src.Get()) != FILE_TYPE_DISK) Raise(err::kFileNotFound);
  if (read && !GetFileInformationByHandle(src.Get(), read)) {
    RaiseLastError("GetFileInformationByHandle", source);
  }

  Status to;
  if (StatusOf(destination, to)) {
    if (to.kind != EntryKind::kFile) Raise(err::kFileAlreadyExists);
    if (SameFile(src.Get(), destination)) Raise(err::kPermissionDenied);
    if (!overwrite) Raise(err::kFileAlreadyExists);
    if (to.attributes & FILE_ATTRIBUTE_READONLY) Raise(err::kPermissionDenied);
  }

  const std::wstring temporary = Join(ParentOf(destination), TemporaryName());
  if (!CopyFileExW(ApiPath(source).c_str(), ApiPath(temporary).c_str(), nullptr, nullptr, nullptr,
                   COPY_FILE_FAIL_IF_EXISTS)) {
    const DWORD e = GetLastError();
    RemoveQuietly(temporary);  // a copy that failed half-way
    if (IsNotThere(e)) {
      Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, destination), Cause(e, "CopyFileExW", destination));
    }
    RaiseError(e, "CopyFileExW", destination);
  }
  if (!MoveFileExW(ApiPath(temporary).c_str(), ApiPath(destination).c_str(),
                   overwrite ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD e = GetLastError();
    RemoveQuietly(temporary);
    RaiseError(e, "MoveFileExW", destination);
  }
}

void MoveOne(const std::wstring& source, const std::wstring& destination) {
  if (Probe(destination) != EntryKind::kMissing) Raise(err::kFileAlreadyExists);
  if (!MoveFileExW(ApiPath(source).c_str(), ApiPath(destination).c_str(), MOVEFILE_COPY_ALLOWED)) {
    const DWORD e = GetLastError();
    if (IsNotThere(e) && Probe(source) == EntryKind::kMissing) {
      RaiseFileMissing(source, "MoveFileExW", e);
    }
    RaiseError(e, "MoveFileExW", destination);
  }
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

void CheckLinkOwner(const std::wstring& full) {
  // The link itself, not what it leads to.
  UniqueHandle link = OpenForAttributes(full, FILE_FLAG_OPEN_REPARSE_POINT, READ_CONTROL);
  if (!link) return;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(link.Get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    RaiseLastError("GetFileInformationByHandleEx", full);
  }
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (tag.ReparseTag != IO_REPARSE_TAG_SYMLINK && tag.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT)) {
    return;
  }
  PSID linkOwner = nullptr;
  PSECURITY_DESCRIPTOR linkSd = nullptr;
  if (GetSecurityInfo(link.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &linkOwner, nullptr,
                      nullptr, nullptr, &linkSd) != ERROR_SUCCESS) {
    Raise(err::kPermissionDenied);
  }
  std::unique_ptr<void, decltype(&LocalFree)> linkSdOwner(linkSd, &LocalFree);

  bool trusted = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    UniqueHandle tokenOwner(token);
    auto user = TokenInfo(token, TokenUser);
    auto owner = TokenInfo(token, TokenOwner);
    trusted = (user && OwnerIs(linkOwner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid)) ||
              (owner && OwnerIs(linkOwner, reinterpret_cast<TOKEN_OWNER*>(owner.get())->Owner));
  }
  if (!trusted) {
    // The owner of the folder that holds the link may put links in it.
    UniqueHandle folder = OpenForAttributes(ParentOf(full), 0, READ_CONTROL);
    PSID folderOwner = nullptr;
    PSECURITY_DESCRIPTOR folderSd = nullptr;
    if (folder &&
        GetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &folderOwner,
                        nullptr, nullptr, nullptr, &folderSd) == ERROR_SUCCESS) {
      trusted = OwnerIs(linkOwner, folderOwner);
      LocalFree(folderSd);
    }
  }
  if (!trusted) Raise(err::kPermissionDenied);
}

}  // namespace platform::win32
