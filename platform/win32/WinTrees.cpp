#include "platform/win32/WinTrees.h"

#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinText.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinPrimitives.h"

namespace platform::win32 {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

WinFolder& Of(core::FolderHandle& folder) noexcept { return static_cast<WinFolder&>(folder); }

std::wstring PathOf(core::FolderHandle& folder) { return Of(folder).Path(); }

std::wstring At(core::FolderHandle& folder, const std::string& name) {
  return Join(PathOf(folder), Wide(name));
}

// Opens the folder `full`, following a final reparse point only with
// `follow`, shared as `share` says; null where it is missing, is no
// folder, or (without `follow`) is a reparse point.
std::unique_ptr<WinFolder> OpenDir(const std::wstring& full, bool follow, DWORD share = kShareAll) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  UniqueHandle h(CreateFileW(ApiPath(full).c_str(), kFolderAccess, share, nullptr, OPEN_EXISTING,
                             flags, nullptr));
  if (!h) {
    const DWORD e = GetLastError();
    if (IsNotThere(e) || e == ERROR_DIRECTORY || e == ERROR_CANT_ACCESS_FILE) return nullptr;
    RaiseError(e, "CreateFileW", full);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.Get(), &info)) {
    RaiseLastError("GetFileInformationByHandle", full);
  }
  // Opened, but not the folder asked for: the system reported nothing.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  return std::make_unique<WinFolder>(std::move(h), info, full);
}

// Who the file of `info` is, with its size and last write.
core::FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) noexcept {
  core::FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow);
  stamp.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  stamp.names = info.nNumberOfLinks;
  return stamp;
}

// Opens the entry `path` itself (a reparse point not followed) for its
// attributes, with its information in `info`; a null handle where it is
// not there.
UniqueHandle OpenEntry(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  UniqueHandle h(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) {
    const DWORD e = GetLastError();
    if (IsNotThere(e)) return h;
    RaiseError(e, "CreateFileW", path);
  }
  if (!GetFileInformationByHandle(h.Get(), &info)) {
    RaiseLastError("GetFileInformationByHandle", path);
  }
  return h;
}

// Gives the entry `made` the name `destination` in one step, over the
// entry that has it; `made` (a folder link with `folder`) goes again where
// that fails.
void RenameOver(const std::wstring& made, const std::wstring& destination, bool folder) {
  const std::wstring api = ApiPath(made);
  if (MoveFileExW(api.c_str(), ApiPath(destination).c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  const DWORD e = GetLastError();
  if (folder) {
    RemoveDirectoryW(api.c_str());
  } else {
    DeleteFileW(api.c_str());
  }
  RaiseError(e, "MoveFileExW", destination);
}

// What an entry is itself: a reparse point is a link.
EntryKind KindOfAttributes(DWORD attributes) noexcept {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

bool IsDotEntry(const wchar_t* name) noexcept {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// Every entry of the folder `full` that `pattern` matches, with its
// attributes, in the order of the file system; nothing where the folder
// went away meanwhile.
template <typename Visit>
void FindAll(const std::wstring& full, const std::wstring& pattern, Visit visit) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(ApiPath(Join(full, pattern)).c_str(), FindExInfoBasic, &data,
                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES || e == ERROR_PATH_NOT_FOUND) return;
    RaiseError(e, "FindFirstFileExW", full);
  }
  struct Closer {
    HANDLE h;
    ~Closer() { FindClose(h); }
  } closer{h};
  do {
    if (!IsDotEntry(data.cFileName)) visit(data);
  } while (FindNextFileW(h, &data));
  if (const DWORD e = GetLastError(); e != ERROR_NO_MORE_FILES) {
    RaiseError(e, "FindNextFileW", full);
  }
}

// The attributes of the entry `full` itself; false where it is missing.
bool AttributesOf(const std::wstring& full, DWORD& attributes) {
  attributes = GetFileAttributesW(ApiPath(full).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD e = GetLastError();
  if (IsNotThere(e)) return false;
  RaiseError(e, "GetFileAttributesW", full);
}

// Removes the entry `api` (no folder) by `remove`; where the system refuses
// for its read-only bit, the bit is cleared and the removal tried again
// (and the bit put back where that fails too).
template <typename RemoveFn>
bool RemoveClearingReadOnly(const std::wstring& api, DWORD attributes, RemoveFn remove,
                            DWORD& error) {
  if (remove(api.c_str())) return true;
  error = GetLastError();
  if (error != ERROR_ACCESS_DENIED || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  if (!SetFileAttributesW(api.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  if (remove(api.c_str())) return true;
  error = GetLastError();
  SetFileAttributesW(api.c_str(), attributes);
  return false;
}

BOOL DeleteFileFn(const wchar_t* p) { return DeleteFileW(p); }
BOOL RemoveDirectoryFn(const wchar_t* p) { return RemoveDirectoryW(p); }

// The reparse data of a symbolic link or a junction, as the system stores it.
struct ReparseData {
  ULONG tag;
  USHORT length;
  USHORT reserved;
  USHORT substituteOffset;
  USHORT substituteLength;
  USHORT printOffset;
  USHORT printLength;
};

// The target of the reparse point held by `h`, as a symbolic link to it is
// made: the name it prints, or its substitute name without the "\??\" of
// the object namespace. False where it is no reparse point (any more); 5
// for a reparse point that is no link.
bool LinkTarget(HANDLE h, const std::wstring& path, std::wstring& target) {
  alignas(8) BYTE buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD n = 0;
  if (!DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &n,
                       nullptr)) {
    const DWORD e = GetLastError();
    if (e == ERROR_NOT_A_REPARSE_POINT) return false;
    if (e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED) {
      Raise(err::kInvalidCall, Cause(e, "DeviceIoControl", path));
    }
    RaiseError(e, "DeviceIoControl", path);
  }
  ReparseData head;
  if (n < sizeof head) Raise(err::kInvalidCall);
  std::memcpy(&head, buffer, sizeof head);
  std::size_t names = sizeof head;
  if (head.tag == IO_REPARSE_TAG_SYMLINK) {
    names += sizeof(ULONG);  // its flags: relative or not, kept by the target's own form
  } else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    Raise(err::kInvalidCall);
  }
  const auto text = [&](USHORT offset, USHORT length) {
    if (names + offset + length > n) Raise(err::kInvalidCall);
    std::wstring s(length / sizeof(wchar_t), L'\0');
    std::memcpy(s.data(), buffer + names + offset, length);
    return s;
  };
  target = text(head.printOffset, head.printLength);
  if (target.empty()) {
    target = text(head.substituteOffset, head.substituteLength);
    if (target.rfind(L"\\??\\", 0) == 0) target.erase(0, 4);
  }
  if (target.empty()) Raise(err::kInvalidCall);
  return true;
}

// Makes `api` a symbolic link to `target`; 5 where the system makes none
// for this caller.
void MakeLink(const std::wstring& api, const std::wstring& target, bool folder,
              const std::wstring& path) {
  const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  BOOLEAN made = CreateSymbolicLinkW(api.c_str(), target.c_str(),
                                     kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Systems from before unprivileged links do not know the flag.
  if (!made && GetLastError() == ERROR_INVALID_PARAMETER) {
    made = CreateSymbolicLinkW(api.c_str(), target.c_str(), kind);
  }
  if (!made) {
    const DWORD e = GetLastError();
    if (e == ERROR_PRIVILEGE_NOT_HELD || e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION ||
        e == ERROR_INVALID_PARAMETER) {
      Raise(err::kInvalidCall, Cause(e, "CreateSymbolicLinkW", path));
    }
    RaiseError(e, "CreateSymbolicLinkW", path);
  }
  // A system that answers with success and makes nothing makes no links.
  if (GetFileAttributesW(api.c_str()) == INVALID_FILE_ATTRIBUTES) Raise(err::kInvalidCall);
}

std::wstring RandomName() {
  static std::atomic<unsigned> counter{0};
  wchar_t buf[64];
  std::swprintf(buf, 64, L".zk-%08lx%08x%08llx", GetCurrentProcessId(), counter++,
                static_cast<unsigned long long>(GetTickCount64()));
  return buf;
}

}  // namespace

std::wstring WinFolder::Path() {
  if (buffer_.size() < MAX_PATH) buffer_.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(h_.Get(), buffer_.data(), static_cast<DWORD>(buffer_.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return opened_;
    if (n < buffer_.size()) return FromApiPath(std::wstring_view(buffer_.data(), n));
    buffer_.assign(n + 1, L'\0');
  }
}

// kRead and kList hold the folder without delete sharing: it is neither
// deleted nor renamed while the operation lists it. kEntries and kList
// take the final component by the trust rule for links; a reader follows
// links as any reader does.
std::unique_ptr<core::FolderHandle> WinPrimitives::Open(const std::string& full,
                                                        core::Access access) {
  const std::wstring path = Wide(full);
  // A path of the device namespace holds no file of a disk.
  if (IsDevicePath(path)) Raise(err::kFileNotFound);
  if (access != core::Access::kRead) CheckLinkOwner(path);
  const DWORD share =
      access == core::Access::kEntries ? kShareAll : FILE_SHARE_READ | FILE_SHARE_WRITE;
  std::unique_ptr<core::FolderHandle> folder = OpenDir(path, true, share);
  if (!folder) {
    Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path), Cause(GetLastError(), "CreateFileW", path));
  }
  return folder;
}

std::unique_ptr<core::FolderHandle> WinPrimitives::OpenChild(core::FolderHandle& holder,
                                                             const std::string& name,
                                                             core::Follow follow) {
  const std::wstring path = At(holder, name);
  if (follow == core::Follow::kNever) return OpenDir(path, false);
  if (follow == core::Follow::kTrusted) CheckLinkOwner(path);
  return OpenDir(path, true);
}

// With kNever the names of the entries that are of `kind` themselves (a
// reparse point is a link), from the find data alone; else by what a link
// leads to (ListFolder), as a reader sees them.
std::vector<std::string> WinPrimitives::List(core::FolderHandle& folder, core::EntryKind kind,
                                             std::string_view pattern, core::Follow follow) {
  std::vector<std::wstring> found;
  const std::wstring full = PathOf(folder);
  const std::wstring wanted = pattern.empty() ? std::wstring(L"*") : Wide(pattern);
  if (follow != core::Follow::kNever) {
    found = ListFolder(full, kind, wanted);
  } else {
    FindAll(full, wanted, [&](const WIN32_FIND_DATAW& data) {
      if (KindOfAttributes(data.dwFileAttributes) == kind) found.emplace_back(data.cFileName);
    });
    std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
      const int c = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()), TRUE);
      return c == CSTR_LESS_THAN || (c == CSTR_EQUAL && a < b);
    });
  }
  std::vector<std::string> names;
  names.reserve(found.size());
  for (const std::wstring& name : found) names.push_back(Utf8(name));
  return names;
}

core::EntryKind WinPrimitives::KindOf(core::FolderHandle& folder, const std::string& name,
                                      core::Follow follow) {
  const std::wstring path = At(folder, name);
  if (follow != core::Follow::kNever) return win32::Probe(path);
  DWORD attributes;
  if (!AttributesOf(path, attributes)) return EntryKind::kMissing;
  return KindOfAttributes(attributes);
}

core::FolderIdentity WinPrimitives::Identity(core::FolderHandle& folder) {
  const BY_HANDLE_FILE_INFORMATION& info = Of(folder).Info();
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A mounted volume is a reparse point, which OpenChild with kNever never
// opens as a folder.
bool WinPrimitives::MountRoot(core::FolderHandle&) { return false; }

// What the handle may do decides at each removal; nothing is known before.
bool WinPrimitives::MayEmpty(core::FolderHandle&) { return true; }

std::unique_ptr<core::FolderHandle> WinPrimitives::Parent(core::FolderHandle& folder) {
  const std::wstring path = PathOf(folder);
  std::unique_ptr<core::FolderHandle> parent = OpenDir(win32::ParentOf(path), false);
  if (!parent) Raise(err::kPathFileAccess);  // the folder was moved or removed under the walk
  return parent;
}

// The find data holds a file's size already: a tree's size needs no other
// call per file. A size of 2^63 bytes or more holds in no sum: 6.
void WinPrimitives::Read(core::FolderHandle& folder, std::vector<core::Entry>& items) {
  FindAll(PathOf(folder), L"*", [&](const WIN32_FIND_DATAW& data) {
    core::Entry item{Utf8(data.cFileName), KindOfAttributes(data.dwFileAttributes)};
    if (item.kind == EntryKind::kFile) {
      item.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                            data.nFileSizeLow);
      if (item.size < 0) Raise(err::kOverflow);
    }
    items.push_back(std::move(item));
  });
}

bool WinPrimitives::FileSize(core::FolderHandle& folder, const std::string& name,
                             std::int64_t& bytes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ApiPath(At(folder, name)).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  if (KindOfAttributes(data.dwFileAttributes) != EntryKind::kFile) return false;
  bytes = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                    data.nFileSizeLow);
  if (bytes < 0) Raise(err::kOverflow);
  return true;
}

bool WinPrimitives::ReadOnly(core::FolderHandle& folder, const std::string& name) {
  DWORD attributes;
  if (!AttributesOf(At(folder, name), attributes)) return false;
  return KindOfAttributes(attributes) == EntryKind::kFile && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool WinPrimitives::Remove(core::FolderHandle& folder, const std::string& name, bool force) {
  const std::wstring path = At(folder, name);
  const std::wstring api = ApiPath(path);
  // Most entries are files that go at the first try; the others are looked
  // at once that fails.
  if (DeleteFileW(api.c_str())) return true;
  DWORD error = GetLastError();
  DWORD attributes;
  if (!AttributesOf(path, attributes)) return true;
  const EntryKind kind = KindOfAttributes(attributes);
  if (kind == EntryKind::kFolder) return false;
  // A link to a folder is a folder entry of its own.
  const bool folderLink = kind == EntryKind::kLink && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  // A link is never read-only to the component: its bit is cleared where it
  // stops the removal, a file's only with force.
  if ((force || kind == EntryKind::kLink) &&
      RemoveClearingReadOnly(api, attributes, folderLink ? RemoveDirectoryFn : DeleteFileFn,
                             error)) {
    return true;
  }
  if (IsNotThere(error)) return true;
  // Swapped for a folder since it was looked at.
  if (DWORD now; AttributesOf(path, now) && KindOfAttributes(now) == EntryKind::kFolder) {
    return false;
  }
  RaiseError(error, folderLink ? "RemoveDirectoryW" : "DeleteFileW", path);
}

void WinPrimitives::RemoveFolder(core::FolderHandle& folder, const std::string& name) {
  const std::wstring path = At(folder, name);
  const std::wstring api = ApiPath(path);
  if (RemoveDirectoryW(api.c_str())) return;
  DWORD error = GetLastError();
  if (IsNotThere(error)) return;
  if (error == ERROR_ACCESS_DENIED) {
    DWORD attributes;
    if (AttributesOf(path, attributes) && (attributes & FILE_ATTRIBUTE_READONLY) &&
        RemoveClearingReadOnly(api, attributes, RemoveDirectoryFn, error)) {
      return;
    }
  }
  // Something was put in it meanwhile, or it was swapped for what is no
  // folder: the walk does not go after it.
  if (error == ERROR_DIR_NOT_EMPTY || error == ERROR_DIRECTORY) {
    Raise(err::kPathFileAccess, Cause(error, "RemoveDirectoryW", path));
  }
  RaiseError(error, "RemoveDirectoryW", path);
}

// A new folder's owner and permissions are those its place gives it, for
// a copy too: `forCopy` asks nothing more of Windows.
void WinPrimitives::MakeChild(core::FolderHandle& to, const std::string& name, bool /*forCopy*/) {
  const std::wstring path = At(to, name);
  if (!CreateDirectoryW(ApiPath(path).c_str(), nullptr)) RaiseLastError("CreateDirectoryW", path);
}

void WinPrimitives::FinishFolder(core::FolderHandle& original, core::FolderHandle& copy,
                                 bool keepOwner) {
  const BY_HANDLE_FILE_INFORMATION& info = Of(original).Info();
  const std::wstring path = PathOf(copy);
  UniqueHandle h(CreateFileW(ApiPath(path).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) RaiseLastError("CreateFileW", path);
  if (!SetFileTime(h.Get(), nullptr, keepOwner ? &info.ftLastAccessTime : nullptr,
                   &info.ftLastWriteTime)) {
    RaiseLastError("SetFileTime", path);
  }
  h.Close();
  const DWORD kept = info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (kept && !SetFileAttributesW(ApiPath(path).c_str(), kept)) {
    RaiseLastError("SetFileAttributesW", path);
  }
}

// The owner of a copy is the copier on Windows: keepOwner asks nothing of
// it. Through a link (the component's copy of a file) CopyOne follows the
// link to the file and copies a file with other names as any other.
core::CopyOutcome WinPrimitives::CopyFile(core::FolderHandle& from, const std::string& name,
                                          core::FolderHandle& to, const std::string& toName,
                                          const core::CopyRules& rules, core::CopiedFile& copied) {
  const std::wstring source = At(from, name);
  if (rules.throughLink) {
    BY_HANDLE_FILE_INFORMATION read;
    CopyOne(source, At(to, toName), rules.overwrite, &read);
    copied.source = StampOf(read);
    return core::CopyOutcome::kCopied;
  }
  // Held without write or delete sharing until the copy is in place: it
  // stays the file it is now, and is never a link the copy would follow.
  UniqueHandle hold(CreateFileW(ApiPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!hold) {
    const DWORD e = GetLastError();
    if (IsNotThere(e)) return core::CopyOutcome::kNoFile;
    DWORD attributes;
    if (!AttributesOf(source, attributes) || KindOfAttributes(attributes) != EntryKind::kFile) {
      return core::CopyOutcome::kNoFile;  // gone, or a folder or a link now
    }
    RaiseError(e, "CreateFileW", source);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(hold.Get(), &info)) {
    RaiseLastError("GetFileInformationByHandle", source);
  }
  if (KindOfAttributes(info.dwFileAttributes) != EntryKind::kFile) {
    return core::CopyOutcome::kNoFile;
  }
  if (GetFileType(hold.Get()) != FILE_TYPE_DISK) Raise(err::kFileNotFound);
  copied.source = StampOf(info);
  if (info.nNumberOfLinks > 1 && !rules.otherNamesToo) return core::CopyOutcome::kHasOtherNames;
  const std::wstring destination = At(to, toName);
  CopyOne(source, destination, rules.overwrite);
  if (info.nNumberOfLinks > 1) {
    // Who the copy is, for the names of the source still to come.
    UniqueHandle made(CreateFileW(ApiPath(destination).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION copy;
    if (made && GetFileInformationByHandle(made.Get(), &copy)) copied.copy = StampOf(copy);
  }
  return core::CopyOutcome::kCopied;
}

bool WinPrimitives::Link(core::FolderHandle& from, const std::string& name,
                         const core::FileStamp& expected, core::FolderHandle& to,
                         const std::string& toName, bool overwrite) {
  const std::wstring source = At(from, name);
  core::FileStamp now;
  if (!Stamp(from, name, now) || now.device != expected.device || now.node != expected.node) {
    return false;  // not the copy any more
  }
  const std::wstring destination = At(to, toName);
  DWORD there;
  const bool exists = AttributesOf(destination, there);
  if (exists && (!overwrite || KindOfAttributes(there) == EntryKind::kFolder)) {
    Raise(err::kFileAlreadyExists);
  }
  if (exists && (there & FILE_ATTRIBUTE_READONLY)) Raise(err::kPermissionDenied);
  // A name that replaces is made under a fresh name first, then renamed
  // over the old entry in one step.
  const std::wstring made = exists ? At(to, FreshName(to)) : destination;
  if (!CreateHardLinkW(ApiPath(made).c_str(), ApiPath(source).c_str(), nullptr)) {
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) {
      Raise(err::kFileAlreadyExists, Cause(e, "CreateHardLinkW", made));
    }
    // No hard links on this volume (or too many): the walk copies instead.
    if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_TOO_MANY_LINKS ||
        e == ERROR_NOT_SAME_DEVICE || e == ERROR_ACCESS_DENIED) {
      return false;
    }
    RaiseError(e, "CreateHardLinkW", made);
  }
  if (exists) RenameOver(made, destination, false);
  return true;
}

bool WinPrimitives::Stamp(core::FolderHandle& folder, const std::string& name,
                          core::FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!OpenEntry(At(folder, name), info)) return false;
  if (KindOfAttributes(info.dwFileAttributes) == EntryKind::kFolder) return false;
  stamp = StampOf(info);
  return true;
}

bool WinPrimitives::CopyLink(core::FolderHandle& from, const std::string& name,
                             core::FolderHandle& to, const std::string& toName, bool overwrite,
                             bool keepOwner, core::FileStamp& copied) {
  const std::wstring source = At(from, name);
  BY_HANDLE_FILE_INFORMATION info;
  const UniqueHandle link = OpenEntry(source, info);
  if (!link) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;  // swapped
  copied = StampOf(info);
  std::wstring target;
  if (!LinkTarget(link.Get(), source, target)) return false;
  // A link moved keeps being one that the trust rule follows only where it
  // did: its copy is the mover's, so another user's link is not moved.
  if (keepOwner) CheckLinkOwner(source);
  const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;

  const std::wstring destination = At(to, toName);
  DWORD there;
  const bool exists = AttributesOf(destination, there);
  if (exists && (!overwrite || KindOfAttributes(there) == EntryKind::kFolder)) {
    Raise(err::kFileAlreadyExists);
  }
  // A link that replaces is made under a fresh name first, then renamed
  // over the old entry in one step.
  const std::wstring made = exists ? At(to, FreshName(to)) : destination;
  const std::wstring api = ApiPath(made);
  MakeLink(api, target, folder, made);
  if (exists) RenameOver(made, destination, folder);
  return true;
}

bool WinPrimitives::Move(core::FolderHandle& from, const std::string& name, core::FolderHandle& to,
                         const std::string& toName, bool acrossFileSystems) {
  const std::wstring source = At(from, name);
  const std::wstring destination = At(to, toName);
  if (acrossFileSystems) {
    MoveOne(source, destination);
    return true;
  }
  if (MoveFileExW(ApiPath(source).c_str(), ApiPath(destination).c_str(), 0)) return true;
  const DWORD e = GetLastError();
  if (e == ERROR_NOT_SAME_DEVICE) return false;
  if (IsNotThere(e) && win32::Probe(source) == EntryKind::kMissing) {
    RaiseError(e, "MoveFileExW", source);
  }
  RaiseError(e, "MoveFileExW", destination);
}

std::string WinPrimitives::FreshName(core::FolderHandle& folder) {
  const std::wstring path = PathOf(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = RandomName();
    if (GetFileAttributesW(ApiPath(Join(path, name)).c_str()) == INVALID_FILE_ATTRIBUTES &&
        IsNotThere(GetLastError())) {
      return Utf8(name);
    }
  }
  Raise(err::kPathFileAccess);
}

}  // namespace platform::win32
