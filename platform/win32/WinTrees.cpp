#include "platform/win32/WinTrees.h"

#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinNative.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinResolve.h"
#include "platform/host/win32/WinText.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinPrimitives.h"
#include "platform/win32/WinWildcard.h"

namespace platform::win32 {
namespace {

using native::NtStatus;
using native::OpenFor;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Win32 errors of reparse points met on the way of an open (winerror.h of
// newer systems).
constexpr DWORD kStoppedOnLink = 681;     // ERROR_STOPPED_ON_SYMLINK
constexpr DWORD kReparsePointMet = 4395;  // ERROR_REPARSE_POINT_ENCOUNTERED
// The attribute bits a copy keeps.
constexpr DWORD kKeptBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

WinFolder& Of(core::FolderHandle& folder) noexcept { return static_cast<WinFolder&>(folder); }

// What an entry is itself: a reparse point is a link.
EntryKind KindOfAttributes(DWORD attributes) noexcept {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

bool IsDotEntry(const wchar_t* name, std::size_t length) noexcept {
  return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

// Whether the status of an open says that the entry is not there (or that
// a folder on its way is not: a swapped entry included).
bool NotThere(NtStatus status) noexcept { return IsNotThere(native::ErrorOf(status)); }

[[noreturn]] void RaiseStatus(NtStatus status, std::string_view call, const std::wstring& name) {
  RaiseError(native::ErrorOf(status), call, name);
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

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) noexcept {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

void InfoOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info, const std::wstring& name) {
  if (!GetFileInformationByHandle(h, &info)) RaiseLastError("GetFileInformationByHandle", name);
}

FILETIME TimeOf(const LARGE_INTEGER& t) noexcept {
  return {t.LowPart, static_cast<DWORD>(t.HighPart)};
}

// What a look at an entry held open asks.
enum class Look {
  kAttributes,  // its attribute bits and times
  kIdentity,    // and its index
  kAll,         // and its size and number of names
  kExact,       // all that GetFileInformationByHandle tells, its volume too
};

// What the entry held by `h` is, into `info`, as `what` says. But for
// kExact, from the calls on the handle alone, on the volume `volume` of
// the folder that holds it (an entry reached as itself is on the volume of
// its folder): the system is not asked about the volume for each entry,
// nor for the entry's path (which Wine cannot give for an entry of a folder
// renamed while it is held).
void LookAt(HANDLE h, DWORD volume, Look what, BY_HANDLE_FILE_INFORMATION& info,
            const std::wstring& name) {
  if (what == Look::kExact) return InfoOf(h, info, name);
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    RaiseLastError("GetFileInformationByHandleEx", name);
  }
  info = {};
  info.dwFileAttributes = basic.FileAttributes;
  info.ftCreationTime = TimeOf(basic.CreationTime);
  info.ftLastAccessTime = TimeOf(basic.LastAccessTime);
  info.ftLastWriteTime = TimeOf(basic.LastWriteTime);
  info.dwVolumeSerialNumber = volume;
  info.nNumberOfLinks = 1;
  if (what == Look::kAttributes) return;
  ULONGLONG index = 0;
  if (const native::NtStatus status = native::IndexOf(h, index); status < 0) {
    RaiseError(native::ErrorOf(status), "NtQueryInformationFile", name);
  }
  info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info.nFileIndexLow = static_cast<DWORD>(index);
  if (what == Look::kIdentity) return;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    RaiseLastError("GetFileInformationByHandleEx", name);
  }
  info.nFileSizeHigh = static_cast<DWORD>(standard.EndOfFile.QuadPart >> 32);
  info.nFileSizeLow = static_cast<DWORD>(standard.EndOfFile.QuadPart);
  info.nNumberOfLinks = standard.NumberOfLinks;
}

// Opens the entry `name` of `folder` (on the volume `volume`) as `how`
// says, with what `what` asks of it in `info`; a null handle where it is
// not there. Other failures throw.
UniqueHandle OpenEntry(HANDLE folder, DWORD volume, const std::wstring& name, const OpenFor& how,
                       Look what, BY_HANDLE_FILE_INFORMATION& info) {
  UniqueHandle h;
  const NtStatus status = native::OpenAt(folder, name, how, h);
  if (status < 0) {
    if (NotThere(status)) return h;
    RaiseStatus(status, "NtCreateFile", name);
  }
  LookAt(h.Get(), volume, what, info, name);
  return h;
}

DWORD VolumeOf(WinFolder& folder) noexcept { return folder.Info().dwVolumeSerialNumber; }

// The entry itself, for its attributes.
OpenFor ForLooks() noexcept { return OpenFor{}; }

// A new handle of the folder held by `folder` with `access`.
UniqueHandle Reopen(HANDLE folder, ACCESS_MASK access, const std::wstring& name) {
  OpenFor how;
  how.access = access;
  how.options = FILE_DIRECTORY_FILE;
  UniqueHandle h;
  if (const NtStatus status = native::OpenAt(folder, L"", how, h); status < 0) {
    RaiseStatus(status, "NtCreateFile", name);
  }
  return h;
}

// Opens the folder `full` by its path (the top of an operation), following
// a final reparse point only with `follow`, shared as `share` says; null
// where it is missing, is no folder, or (without `follow`) is a reparse
// point.
std::unique_ptr<WinFolder> OpenTop(const std::wstring& full, bool follow, DWORD share = kShareAll) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  UniqueHandle h(CreateFileW(ApiPath(full).c_str(), kFolderAccess, share, nullptr, OPEN_EXISTING,
                             flags, nullptr));
  if (!h) {
    const DWORD e = GetLastError();
    if (IsNotThere(e) || e == ERROR_DIRECTORY || e == ERROR_CANT_ACCESS_FILE) return nullptr;
    RaiseError(e, "CreateFileW", full);
  }
  auto held = std::make_shared<HeldFolder>();
  InfoOf(h.Get(), held->info, full);
  // Opened, but not the folder asked for: the system reported nothing.
  if (!(held->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (!follow && (held->info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  held->h = std::move(h);
  held->name = full;
  return std::make_unique<WinFolder>(std::move(held));
}

// The folder `full` (the top of an operation) through the resolver, shared
// as `share` says: every link on the way, and a final one, followed only
// where the trust rule allows it (70 otherwise). Null where it is missing
// or no folder; the cause kept for the failure the caller raises.
std::unique_ptr<WinFolder> ResolveTop(const std::wstring& full, DWORD share) {
  const auto missing = [&](DWORD e) -> std::unique_ptr<WinFolder> {
    Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, full), Cause(e, "NtCreateFile", full));
  };
  OpenFor how;
  how.access = kFolderAccess;
  how.share = share;
  how.options = FILE_DIRECTORY_FILE;
  how.itself = false;
  UniqueHandle h;
  if (const NtStatus status = OpenResolved(full, how, true, h); status < 0) {
    const DWORD e = native::ErrorOf(status);
    if (IsNotThere(e) || e == ERROR_DIRECTORY || e == ERROR_CANT_ACCESS_FILE) return missing(e);
    RaiseError(e, "NtCreateFile", full);
  }
  auto held = std::make_shared<HeldFolder>();
  InfoOf(h.Get(), held->info, full);
  if (!(held->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return missing(ERROR_DIRECTORY);
  held->h = std::move(h);
  held->name = full;
  return std::make_unique<WinFolder>(std::move(held));
}

// Whether the last listing of `folder` has the entry `name` as a reparse
// point. Where a system follows a link on every open (Wine, a Unix link in
// its drive folder: the listing alone marks it), that keeps a walk out of
// what the link leads to.
bool ListedAsLink(WinFolder& folder, const std::wstring& name) {
  if (folder.Listed().empty()) return false;
  const auto listed = folder.Listed().find(Utf8(name));
  return listed != folder.Listed().end() && (listed->second & FILE_ATTRIBUTE_REPARSE_POINT);
}

// What the link `name` of `folder` leads to: the entry opened relative to
// the folder, following it, and looked at by its handle. kMissing where it
// dangles or cannot be looked at; what opens as no file of a disk is
// kOther, and a reparse point that is no link what it holds.
EntryKind LeadsTo(WinFolder& folder, std::wstring_view name) {
  OpenFor how;
  how.itself = false;
  UniqueHandle h;
  if (native::OpenAt(folder.Get(), name, how, h) < 0) return EntryKind::kMissing;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &basic, sizeof basic)) {
    return EntryKind::kMissing;
  }
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) return EntryKind::kOther;
  return KindOfAttributes(basic.FileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT);
}

// The folder `name` of `holder`, opened as `how` says (a folder); null
// where it is missing or is no folder, and, opened as itself, where it is
// a reparse point.
std::unique_ptr<WinFolder> OpenBelow(WinFolder& holder, const std::wstring& name, OpenFor how) {
  if (how.itself && ListedAsLink(holder, name)) return nullptr;
  how.access = kFolderAccess;
  how.options = FILE_DIRECTORY_FILE;
  UniqueHandle h;
  const NtStatus status = native::OpenAt(holder.Get(), name, how, h);
  if (status < 0) {
    const DWORD e = native::ErrorOf(status);
    // Missing, no folder, or a reparse point met on the way.
    if (IsNotThere(e) || e == ERROR_DIRECTORY || e == ERROR_CANT_ACCESS_FILE ||
        e == kStoppedOnLink || e == kReparsePointMet) {
      return nullptr;
    }
    RaiseError(e, "NtCreateFile", name);
  }
  auto held = std::make_shared<HeldFolder>();
  // Through a link it may be on another volume.
  LookAt(h.Get(), VolumeOf(holder), how.itself ? Look::kIdentity : Look::kExact, held->info, name);
  if (!(held->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (how.itself && (held->info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    return nullptr;
  }
  held->h = std::move(h);
  held->name = name;
  held->up = holder.Held();
  auto folder = std::make_unique<WinFolder>(std::move(held));
  folder->SetPlainDisposition(holder.PlainDisposition());
  return folder;
}

// Sets the attribute bits of the entry held by `h` (0: none changed, as
// FILE_BASIC_INFO has it) and, where given, its last access and last write.
bool SetBasics(HANDLE h, DWORD attributes, const FILETIME* accessed, const FILETIME* written) {
  FILE_BASIC_INFO basic{};
  const auto time = [](const FILETIME* t) {
    LARGE_INTEGER v{};
    if (t) {
      v.LowPart = t->dwLowDateTime;
      v.HighPart = static_cast<LONG>(t->dwHighDateTime);
    }
    return v;
  };
  basic.LastAccessTime = time(accessed);
  basic.LastWriteTime = time(written);
  basic.FileAttributes = attributes;
  return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

constexpr DWORD kUnknown = INVALID_FILE_ATTRIBUTES;

// Deletes the entry held by `h` (opened with DELETE and
// FILE_WRITE_ATTRIBUTES; `attributes` its own, or kUnknown until they are
// needed) when its last handle closes: 0, or the system's error. A
// read-only file goes only with `force`, a link always (a link is never
// read-only to the component); the bit is cleared by the handle where the
// system wants that, and put back where the delete fails anyway.
DWORD Dispose(HANDLE h, DWORD attributes, bool force, const std::wstring& name,
              bool* plain = nullptr) {
  const auto look = [&] {
    if (attributes == kUnknown) {
      BY_HANDLE_FILE_INFORMATION info;
      LookAt(h, 0, Look::kAttributes, info, name);
      attributes = info.dwFileAttributes;
    }
    return attributes;
  };
  const auto readOnlyToo = [&] { return force || (look() & FILE_ATTRIBUTE_REPARSE_POINT); };
  native::DispositionEx ex{native::kDispositionDelete | native::kDispositionPosix |
                           (force ? native::kDispositionIgnoreReadOnly : 0)};
  if (SetFileInformationByHandle(h, native::kFileDispositionInfoEx, &ex, sizeof ex)) return 0;
  DWORD error = GetLastError();
  // Systems and file systems without it (Wine among them) refuse the class.
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
    if (error != ERROR_ACCESS_DENIED || force || !readOnlyToo()) return error;
    ex.flags |= native::kDispositionIgnoreReadOnly;
    if (SetFileInformationByHandle(h, native::kFileDispositionInfoEx, &ex, sizeof ex)) return 0;
    return GetLastError();
  }
  if (plain) *plain = true;
  FILE_DISPOSITION_INFO once{TRUE};
  if (SetFileInformationByHandle(h, FileDispositionInfo, &once, sizeof once)) return 0;
  error = GetLastError();
  if (error != ERROR_ACCESS_DENIED || !(look() & FILE_ATTRIBUTE_READONLY) || !readOnlyToo()) {
    return error;
  }
  const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
  if (!SetBasics(h, cleared ? cleared : FILE_ATTRIBUTE_NORMAL, nullptr, nullptr)) return error;
  if (SetFileInformationByHandle(h, FileDispositionInfo, &once, sizeof once)) return 0;
  error = GetLastError();
  SetBasics(h, attributes, nullptr, nullptr);
  return error;
}

// The entry itself, for deleting or renaming it.
OpenFor ForChange(ULONG options = 0) noexcept {
  OpenFor how;
  how.access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  how.options = options;
  return how;
}

std::wstring RandomName() {
  static std::atomic<unsigned> counter{0};
  wchar_t buf[64];
  std::swprintf(buf, 64, L".zk-%08lx%08x%08llx", GetCurrentProcessId(), counter++,
                static_cast<unsigned long long>(GetTickCount64()));
  return buf;
}

// A new entry of `folder` under a fresh name, made as `how` says (its
// disposition FILE_CREATE); the name in `name`.
UniqueHandle MakeFresh(HANDLE folder, OpenFor how, std::wstring& name,
                       const std::wstring& forName) {
  how.disposition = FILE_CREATE;
  how.itself = true;
  for (int attempt = 0;; ++attempt) {
    name = RandomName();
    UniqueHandle h;
    const NtStatus status = native::OpenAt(folder, name, how, h);
    if (status >= 0) return h;
    if (status != native::kNameCollision || attempt == 99) {
      RaiseStatus(status, "NtCreateFile", forName);
    }
  }
}

// Gives the new entry `made` (named `madeName` in `to`) the name `toName`
// of `to`, replacing an entry there only with `replace`; the new entry
// goes again where that fails. What is there and may not be replaced is 58,
// a read-only file or a folder in the way 70 and 58.
void NameMade(HANDLE made, DWORD attributes, HANDLE to, const std::wstring& toName, bool replace) {
  const NtStatus status = native::RenameAt(made, to, toName, replace);
  if (status >= 0) return;
  Dispose(made, attributes, true, toName);
  if (status == native::kNameCollision) {
    Raise(err::kFileAlreadyExists, Cause(native::ErrorOf(status), "NtSetInformationFile", toName));
  }
  // What is in the way: a folder is no file to replace.
  BY_HANDLE_FILE_INFORMATION there;
  if (UniqueHandle h = OpenEntry(to, 0, toName, ForLooks(), Look::kAttributes, there);
      h && KindOfAttributes(there.dwFileAttributes) == EntryKind::kFolder) {
    Raise(err::kFileAlreadyExists, Cause(native::ErrorOf(status), "NtSetInformationFile", toName));
  }
  RaiseStatus(status, "NtSetInformationFile", toName);
}

// Copies the bytes of the file held by `source` (`info`) into a new file of
// `to` and names it `toName` there once it is whole (replacing only with
// `overwrite`), with the source's last write time and kept attribute bits.
// With `made`, who the copy is.
void CopyData(HANDLE source, const BY_HANDLE_FILE_INFORMATION& info, HANDLE to, DWORD volume,
              const std::wstring& toName, bool overwrite, BY_HANDLE_FILE_INFORMATION* made) {
  OpenFor how;
  how.access = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES;
  how.share = 0;
  how.options = FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
  how.attributes = FILE_ATTRIBUTE_NORMAL;
  // A read-only file is replaced by no copy (some systems would rename
  // over it), and a folder is no file to replace.
  if (overwrite) {
    BY_HANDLE_FILE_INFORMATION there;
    if (UniqueHandle h = OpenEntry(to, 0, toName, ForLooks(), Look::kAttributes, there)) {
      if (KindOfAttributes(there.dwFileAttributes) == EntryKind::kFolder) {
        Raise(err::kFileAlreadyExists);
      }
      if (there.dwFileAttributes & FILE_ATTRIBUTE_READONLY) Raise(err::kPermissionDenied);
    }
  }
  std::wstring fresh;
  UniqueHandle copy = MakeFresh(to, how, fresh, toName);
  const auto fail = [&](std::string_view call) {
    const DWORD e = GetLastError();
    Dispose(copy.Get(), kUnknown, true, toName);
    RaiseError(e, call, toName);
  };
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, 1 << 20)));
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      fail("ReadFile");
    }
    if (n == 0) break;
    for (DWORD done = 0; done < n;) {
      DWORD wrote = 0;
      if (!WriteFile(copy.Get(), buffer.data() + done, n - done, &wrote, nullptr))
        fail("WriteFile");
      done += wrote;
    }
  }
  const DWORD kept = info.dwFileAttributes & kKeptBits;
  if (!SetBasics(copy.Get(), kept, nullptr, &info.ftLastWriteTime))
    fail("SetFileInformationByHandle");
  if (made) LookAt(copy.Get(), volume, Look::kAll, *made, toName);
  NameMade(copy.Get(), kept, to, toName, overwrite);
}

// The reparse data of the link held by `link`, into `data`: false where it
// is no reparse point (any more); 5 for a reparse point that is no
// symbolic link or junction, or a system that reads none.
bool ReparseDataOf(HANDLE link, std::vector<BYTE>& data, const std::wstring& name) {
  data.resize(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD n = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                       static_cast<DWORD>(data.size()), &n, nullptr)) {
    const DWORD e = GetLastError();
    if (e == ERROR_NOT_A_REPARSE_POINT) return false;
    if (e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED) {
      Raise(err::kInvalidCall, Cause(e, "DeviceIoControl", name));
    }
    RaiseError(e, "DeviceIoControl", name);
  }
  ULONG tag = 0;
  if (n < sizeof tag) Raise(err::kInvalidCall);
  std::memcpy(&tag, data.data(), sizeof tag);
  if (tag != IO_REPARSE_TAG_SYMLINK && tag != IO_REPARSE_TAG_MOUNT_POINT) Raise(err::kInvalidCall);
  data.resize(n);
  return true;
}

// Makes `toName` of `to` a reparse point with `data` (a folder one with
// `folder`), replacing a file or link there only with `replace`; 5 where
// the system makes none for this caller.
void MakeLinkAt(HANDLE to, const std::wstring& toName, const std::vector<BYTE>& data, bool folder,
                bool replace) {
  OpenFor how;
  how.access = FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES | DELETE;
  how.share = 0;
  how.options = folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE;
  std::wstring fresh;
  UniqueHandle made = MakeFresh(to, how, fresh, toName);
  DWORD n = 0;
  if (!DeviceIoControl(made.Get(), FSCTL_SET_REPARSE_POINT, const_cast<BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()), nullptr, 0, &n, nullptr)) {
    const DWORD e = GetLastError();
    Dispose(made.Get(), kUnknown, true, toName);
    if (e == ERROR_PRIVILEGE_NOT_HELD || e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION ||
        e == ERROR_INVALID_PARAMETER || e == ERROR_ACCESS_DENIED) {
      Raise(err::kInvalidCall, Cause(e, "DeviceIoControl", toName));
    }
    RaiseError(e, "DeviceIoControl", toName);
  }
  NameMade(made.Get(), kUnknown, to, toName, replace);
}

// Whether what `toName` of `to` is now stops an entry from taking its
// name: 58 where it is there and may not be replaced, or is a folder.
void CheckPlace(HANDLE to, const std::wstring& toName, bool overwrite) {
  BY_HANDLE_FILE_INFORMATION there;
  if (UniqueHandle h = OpenEntry(to, 0, toName, ForLooks(), Look::kAttributes, there);
      h && (!overwrite || KindOfAttributes(there.dwFileAttributes) == EntryKind::kFolder)) {
    Raise(err::kFileAlreadyExists);
  }
}

}  // namespace

// kRead and kList hold the folder without delete sharing: it is neither
// deleted nor renamed while the operation lists it. kEntries and kList
// reach the folder through the resolver, every link on the way and a final
// one judged by the trust rule; a reader follows links as any reader does.
std::unique_ptr<core::FolderHandle> WinPrimitives::Open(const std::string& full,
                                                        core::Access access) {
  const std::wstring path = Wide(full);
  // A path of the device namespace holds no file of a disk.
  if (IsDevicePath(path)) Raise(err::kFileNotFound);
  const DWORD share =
      access == core::Access::kEntries ? kShareAll : FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (access == core::Access::kRead) {
    std::unique_ptr<core::FolderHandle> folder = OpenTop(path, true, share);
    if (!folder) {
      Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path), Cause(GetLastError(), "CreateFileW", path));
    }
    return folder;
  }
  std::unique_ptr<WinFolder> folder = ResolveTop(path, share);
  if (!folder) Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path));
  return folder;
}

std::unique_ptr<core::FolderHandle> WinPrimitives::OpenChild(core::FolderHandle& holder,
                                                             const std::string& name,
                                                             core::Follow follow) {
  WinFolder& at = Of(holder);
  const std::wstring entry = Wide(name);
  OpenFor how;
  how.itself = follow == core::Follow::kNever;
  std::optional<LinkJudgement> judged;
  if (follow == core::Follow::kTrusted) {
    OpenFor looks;
    looks.access = READ_CONTROL | FILE_READ_ATTRIBUTES;
    UniqueHandle link;
    const NtStatus status = native::OpenAt(at.Get(), entry, looks, link);
    if (status < 0) {
      if (NotThere(status)) return nullptr;
      RaiseStatus(status, "NtCreateFile", entry);
    }
    if (IsLinkEntry(link.Get(), at.Get(), entry)) judged = JudgeLink(at.Get(), link.Get(), entry);
  }
  std::unique_ptr<WinFolder> folder = OpenBelow(at, entry, how);
  if (folder && judged) CheckLedTo(*judged, folder->Get(), entry);
  return folder;
}

// The held parent of a folder below a top is opened anew by its handle, so
// that the two folder handles list and move on their own.
std::unique_ptr<core::FolderHandle> WinPrimitives::Parent(core::FolderHandle& folder) {
  WinFolder& at = Of(folder);
  if (const std::shared_ptr<const HeldFolder>& up = at.Held()->up) {
    auto held = std::make_shared<HeldFolder>();
    held->h = Reopen(up->h.Get(), kFolderAccess, up->name);
    held->info = up->info;
    held->name = up->name;
    held->up = up->up;
    auto parent = std::make_unique<WinFolder>(std::move(held));
    parent->SetPlainDisposition(at.PlainDisposition());
    return parent;
  }
  // The parent of a top through the resolver, as the top was reached.
  try {
    return ResolveTop(win32::ParentOf(at.Name()), kShareAll);
  } catch (const Failure& failure) {
    if (failure.Number() == err::kPermissionDenied) throw;
    Raise(err::kPathFileAccess);  // the folder was moved or removed under the walk
  }
}

// The listing of the held handle, matched name by name (WinWildcard):
// no path names the folder. A link is looked at only where it matches.
std::vector<std::string> WinPrimitives::List(core::FolderHandle& folder, core::EntryKind kind,
                                             std::string_view pattern, core::Follow follow) {
  WinFolder& at = Of(folder);
  std::optional<WinWildcard> wildcard;
  if (!pattern.empty()) wildcard.emplace(Wide(pattern));
  std::vector<std::wstring> found;
  auto* buffer = static_cast<BYTE*>(at.Listing());
  FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(at.Get(), what, buffer, WinFolder::kListingBytes)) {
      const DWORD e = GetLastError();
      if (e == ERROR_NO_MORE_FILES || e == ERROR_FILE_NOT_FOUND) break;
      RaiseError(e, "GetFileInformationByHandleEx", at.Name());
    }
    what = FileIdBothDirectoryInfo;
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      const std::wstring_view shortName(entry->ShortName, entry->ShortNameLength / sizeof(wchar_t));
      if (!IsDotEntry(name.data(), name.size()) &&
          (!wildcard || wildcard->Matches(name) ||
           (!shortName.empty() && wildcard->Matches(shortName)))) {
        EntryKind k = KindOfAttributes(entry->FileAttributes);
        if (k == EntryKind::kLink && follow != core::Follow::kNever) k = LeadsTo(at, name);
        if (k == kind) found.emplace_back(name);
      }
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
  std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
    const int c = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                       static_cast<int>(b.size()), TRUE);
    return c == CSTR_LESS_THAN || (c == CSTR_EQUAL && a < b);
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (const std::wstring& name : found) names.push_back(Utf8(name));
  return names;
}

core::EntryKind WinPrimitives::KindOf(core::FolderHandle& folder, const std::string& name,
                                      core::Follow follow) {
  OpenFor how;
  how.itself = follow == core::Follow::kNever;
  BY_HANDLE_FILE_INFORMATION info;
  const std::wstring entry = Wide(name);
  const UniqueHandle h = OpenEntry(Of(folder).Get(), 0, entry, how, Look::kAttributes, info);
  if (!h) return EntryKind::kMissing;
  if (how.itself) {
    return ListedAsLink(Of(folder), entry) ? EntryKind::kLink
                                           : KindOfAttributes(info.dwFileAttributes);
  }
  // What a link leads to: a reparse point that is no link is what it holds.
  return KindOfAttributes(info.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT);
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

// The listing holds a file's size already: a tree's size needs no other
// call per file. A size of 2^63 bytes or more holds in no sum: 6.
void WinPrimitives::Read(core::FolderHandle& folder, std::vector<core::Entry>& items) {
  WinFolder& at = Of(folder);
  auto* buffer = static_cast<BYTE*>(at.Listing());
  at.Listed().clear();
  FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(at.Get(), what, buffer, WinFolder::kListingBytes)) {
      const DWORD e = GetLastError();
      if (e == ERROR_NO_MORE_FILES) return;
      // A folder without even "." and ".." (the root of a FAT volume with
      // nothing on it) answers its first listing with "no such file".
      if (e == ERROR_FILE_NOT_FOUND && what == FileIdBothDirectoryRestartInfo) return;
      RaiseError(e, "GetFileInformationByHandleEx", at.Name());
    }
    what = FileIdBothDirectoryInfo;
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
      const std::size_t length = entry->FileNameLength / sizeof(wchar_t);
      if (!IsDotEntry(entry->FileName, length)) {
        core::Entry item{Utf8(std::wstring(entry->FileName, length)),
                         KindOfAttributes(entry->FileAttributes)};
        at.Listed().emplace(item.name, entry->FileAttributes);
        if (item.kind == EntryKind::kFile) {
          item.size = entry->EndOfFile.QuadPart;
          if (item.size < 0) Raise(err::kOverflow);
        }
        items.push_back(std::move(item));
      }
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

bool WinPrimitives::FileSize(core::FolderHandle& folder, const std::string& name,
                             std::int64_t& bytes) {
  BY_HANDLE_FILE_INFORMATION info;
  WinFolder& at = Of(folder);
  if (!OpenEntry(at.Get(), VolumeOf(at), Wide(name), ForLooks(), Look::kAll, info)) return false;
  if (KindOfAttributes(info.dwFileAttributes) != EntryKind::kFile) return false;
  bytes = StampOf(info).size;
  if (bytes < 0) Raise(err::kOverflow);
  return true;
}

// An entry of the folder's last listing is answered from it; the Remove
// that follows for a file that was not read-only then does not clear a bit
// set since (NotReadOnly), so a file made read-only in between stays.
bool WinPrimitives::ReadOnly(core::FolderHandle& folder, const std::string& name) {
  WinFolder& at = Of(folder);
  DWORD attributes;
  if (const auto listed = at.Listed().find(name); listed != at.Listed().end()) {
    attributes = listed->second;
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    if (!OpenEntry(at.Get(), 0, Wide(name), ForLooks(), Look::kAttributes, info)) return false;
    attributes = info.dwFileAttributes;
  }
  const bool readOnly =
      KindOfAttributes(attributes) == EntryKind::kFile && (attributes & FILE_ATTRIBUTE_READONLY);
  if (!readOnly) at.NotReadOnly() = name;
  return readOnly;
}

// Most entries are files that go at the first try: opened as no folder
// and deleted, with no look at them before.
bool WinPrimitives::Remove(core::FolderHandle& folder, const std::string& name, bool force) {
  const std::wstring entry = Wide(name);
  WinFolder& held = Of(folder);
  HANDLE at = held.Get();
  if (held.NotReadOnly() == name) {
    force = false;
    held.NotReadOnly().clear();
  }
  DWORD attributes = kUnknown;
  bool link = false;  // a link the listing shows, which the open followed
  UniqueHandle h;
  NtStatus status = -1;
  if (held.PlainDisposition()) {
    // Deleted as its handle closes. What is not (a read-only file, one held
    // by others) is taken as below, its failure told by the disposition.
    status =
        native::OpenAt(at, entry, ForChange(FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE), h);
    if (status >= 0 || NotThere(status)) return true;
  }
  if (status != native::kFileIsADirectory) {
    status = native::OpenAt(at, entry, ForChange(FILE_NON_DIRECTORY_FILE), h);
  }
  if (status == native::kFileIsADirectory) {
    // A folder, or a link to one, which is an entry of its own.
    BY_HANDLE_FILE_INFORMATION info;
    h = OpenEntry(at, 0, entry, ForChange(), Look::kAttributes, info);
    if (!h) return true;
    if (KindOfAttributes(info.dwFileAttributes) == EntryKind::kFolder &&
        !ListedAsLink(held, entry)) {
      return false;
    }
    attributes = info.dwFileAttributes;
    link = ListedAsLink(held, entry);
  } else if (status < 0) {
    if (NotThere(status)) return true;
    RaiseStatus(status, "NtCreateFile", entry);
  }
  bool plain = false;
  const DWORD error = Dispose(h.Get(), attributes, force || link, entry, &plain);
  if (plain) held.SetPlainDisposition(true);
  if (error == 0 || IsNotThere(error)) return true;
  RaiseError(error, "SetFileInformationByHandle", entry);
}

void WinPrimitives::RemoveFolder(core::FolderHandle& folder, const std::string& name) {
  const std::wstring entry = Wide(name);
  BY_HANDLE_FILE_INFORMATION info;
  UniqueHandle h;
  const NtStatus status =
      native::OpenAt(Of(folder).Get(), entry, ForChange(FILE_DIRECTORY_FILE), h);
  if (status < 0) {
    if (NotThere(status)) return;
    // Swapped for what is no folder: the walk does not go after it.
    if (native::ErrorOf(status) == ERROR_DIRECTORY) {
      Raise(err::kPathFileAccess, Cause(native::ErrorOf(status), "NtCreateFile", entry));
    }
    RaiseStatus(status, "NtCreateFile", entry);
  }
  LookAt(h.Get(), 0, Look::kAttributes, info, entry);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    Raise(err::kPathFileAccess);  // swapped for a link since the walk left it
  }
  const DWORD error = Dispose(h.Get(), info.dwFileAttributes, true, entry);
  if (error == 0 || IsNotThere(error)) return;
  // Something was put in it meanwhile: the walk does not go after it.
  if (error == ERROR_DIR_NOT_EMPTY) {
    Raise(err::kPathFileAccess, Cause(error, "SetFileInformationByHandle", entry));
  }
  RaiseError(error, "SetFileInformationByHandle", entry);
}

// A new folder's owner and permissions are those its place gives it, for
// a copy too: `forCopy` asks nothing more of Windows.
void WinPrimitives::MakeChild(core::FolderHandle& to, const std::string& name, bool /*forCopy*/) {
  const std::wstring entry = Wide(name);
  OpenFor how;
  how.access = FILE_LIST_DIRECTORY;
  how.disposition = FILE_CREATE;
  how.options = FILE_DIRECTORY_FILE;
  UniqueHandle made;
  if (const NtStatus status = native::OpenAt(Of(to).Get(), entry, how, made); status < 0) {
    RaiseStatus(status, "NtCreateFile", entry);
  }
}

void WinPrimitives::FinishFolder(core::FolderHandle& original, core::FolderHandle& copy,
                                 bool keepOwner) {
  const BY_HANDLE_FILE_INFORMATION& info = Of(original).Info();
  WinFolder& made = Of(copy);
  const UniqueHandle h = Reopen(made.Get(), FILE_WRITE_ATTRIBUTES, made.Name());
  if (!SetBasics(h.Get(), info.dwFileAttributes & kKeptBits,
                 keepOwner ? &info.ftLastAccessTime : nullptr, &info.ftLastWriteTime)) {
    RaiseLastError("SetFileInformationByHandle", made.Name());
  }
}

// The owner of a copy is the copier on Windows: keepOwner asks nothing of
// it. Through a link (the component's copy of a file) the link is followed
// to the file, and a file with other names is copied as any other.
core::CopyOutcome WinPrimitives::CopyFile(core::FolderHandle& from, const std::string& name,
                                          core::FolderHandle& to, const std::string& toName,
                                          const core::CopyRules& rules, core::CopiedFile& copied) {
  const std::wstring source = Wide(name);
  const std::wstring destination = Wide(toName);
  HANDLE into = Of(to).Get();
  // Held without write or delete sharing until the copy is in place: it
  // stays the file it is now, and is never a link the copy would follow.
  OpenFor how;
  how.access = GENERIC_READ;
  how.share = FILE_SHARE_READ;
  how.options = FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
  how.itself = !rules.throughLink;
  UniqueHandle hold;
  if (const NtStatus status = native::OpenAt(Of(from).Get(), source, how, hold); status < 0) {
    const DWORD e = native::ErrorOf(status);
    if (rules.throughLink) {
      if (IsNotThere(e)) Raise(err::kFileNotFound, Cause(e, "NtCreateFile", source));
      RaiseError(e, "NtCreateFile", source);
    }
    if (IsNotThere(e)) return core::CopyOutcome::kNoFile;
    BY_HANDLE_FILE_INFORMATION now;
    if (!OpenEntry(Of(from).Get(), 0, source, ForLooks(), Look::kAttributes, now) ||
        KindOfAttributes(now.dwFileAttributes) != EntryKind::kFile) {
      return core::CopyOutcome::kNoFile;  // gone, or a folder or a link now
    }
    RaiseError(e, "NtCreateFile", source);
  }
  // Through a link the file may be on another volume.
  BY_HANDLE_FILE_INFORMATION info;
  LookAt(hold.Get(), VolumeOf(Of(from)), rules.throughLink ? Look::kExact : Look::kAll, info,
         source);
  if (KindOfAttributes(info.dwFileAttributes &
                       (rules.throughLink ? ~FILE_ATTRIBUTE_REPARSE_POINT : ~DWORD{0})) !=
      EntryKind::kFile) {
    if (rules.throughLink) Raise(err::kFileNotFound);
    return core::CopyOutcome::kNoFile;
  }
  if (rules.throughLink && GetFileType(hold.Get()) != FILE_TYPE_DISK) Raise(err::kFileNotFound);
  copied.source = StampOf(info);
  if (rules.throughLink) {
    // The source itself, by any name, is no place for its copy.
    BY_HANDLE_FILE_INFORMATION there;
    OpenFor looks;
    looks.itself = false;
    if (UniqueHandle h = OpenEntry(into, 0, destination, looks, Look::kExact, there);
        h && SameFile(there, info)) {
      Raise(err::kPermissionDenied);
    }
  } else if (info.nNumberOfLinks > 1 && !rules.otherNamesToo) {
    return core::CopyOutcome::kHasOtherNames;
  }
  BY_HANDLE_FILE_INFORMATION made;
  CopyData(hold.Get(), info, into, VolumeOf(Of(to)), destination, rules.overwrite,
           info.nNumberOfLinks > 1 ? &made : nullptr);
  if (info.nNumberOfLinks > 1) copied.copy = StampOf(made);
  return core::CopyOutcome::kCopied;
}

bool WinPrimitives::Link(core::FolderHandle& from, const std::string& name,
                         const core::FileStamp& expected, core::FolderHandle& to,
                         const std::string& toName, bool overwrite) {
  const std::wstring source = Wide(name);
  const std::wstring destination = Wide(toName);
  HANDLE into = Of(to).Get();
  BY_HANDLE_FILE_INFORMATION info;
  OpenFor how;
  how.access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  const UniqueHandle file =
      OpenEntry(Of(from).Get(), VolumeOf(Of(from)), source, how, Look::kIdentity, info);
  if (!file || KindOfAttributes(info.dwFileAttributes) == EntryKind::kFolder) return false;
  const core::FileStamp now = StampOf(info);
  if (now.device != expected.device || now.node != expected.node) return false;  // not the copy
  BY_HANDLE_FILE_INFORMATION there;
  const UniqueHandle old = OpenEntry(into, 0, destination, ForLooks(), Look::kAttributes, there);
  if (old && (!overwrite || KindOfAttributes(there.dwFileAttributes) == EntryKind::kFolder)) {
    Raise(err::kFileAlreadyExists);
  }
  if (old && (there.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) Raise(err::kPermissionDenied);
  // A name that replaces is made under a fresh name first, then renamed
  // over the old entry in one step.
  const std::wstring made = old ? RandomName() : destination;
  const NtStatus status = native::RenameAt(file.Get(), into, made, false, true);
  if (status < 0) {
    const DWORD e = native::ErrorOf(status);
    if (status == native::kNameCollision) {
      Raise(err::kFileAlreadyExists, Cause(e, "NtSetInformationFile", made));
    }
    // No hard links on this volume (or too many): the walk copies instead.
    if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_TOO_MANY_LINKS ||
        e == ERROR_NOT_SAME_DEVICE || e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_PARAMETER) {
      return false;
    }
    RaiseError(e, "NtSetInformationFile", made);
  }
  if (old) {
    BY_HANDLE_FILE_INFORMATION fresh;
    const UniqueHandle name2 = OpenEntry(into, 0, made, ForChange(), Look::kAttributes, fresh);
    if (!name2) Raise(err::kPathFileAccess);
    NameMade(name2.Get(), fresh.dwFileAttributes, into, destination, true);
  }
  return true;
}

bool WinPrimitives::Stamp(core::FolderHandle& folder, const std::string& name,
                          core::FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  WinFolder& at = Of(folder);
  if (!OpenEntry(at.Get(), VolumeOf(at), Wide(name), ForLooks(), Look::kAll, info)) return false;
  if (KindOfAttributes(info.dwFileAttributes) == EntryKind::kFolder) return false;
  stamp = StampOf(info);
  return true;
}

bool WinPrimitives::CopyLink(core::FolderHandle& from, const std::string& name,
                             core::FolderHandle& to, const std::string& toName, bool overwrite,
                             bool keepOwner, core::FileStamp& copied) {
  const std::wstring source = Wide(name);
  const std::wstring destination = Wide(toName);
  HANDLE into = Of(to).Get();
  BY_HANDLE_FILE_INFORMATION info;
  OpenFor how;
  how.access = FILE_READ_ATTRIBUTES | READ_CONTROL;
  const UniqueHandle link =
      OpenEntry(Of(from).Get(), VolumeOf(Of(from)), source, how, Look::kAll, info);
  if (!link) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;  // swapped
  copied = StampOf(info);
  std::vector<BYTE> data;
  if (!ReparseDataOf(link.Get(), data, source)) return false;
  // A link moved keeps being one that the trust rule follows only where it
  // did: its copy is the mover's, so another user's link is not moved.
  if (keepOwner && IsLinkEntry(link.Get(), nullptr, source))
    JudgeLink(Of(from).Get(), link.Get(), source);
  CheckPlace(into, destination, overwrite);
  MakeLinkAt(into, destination, data, info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, overwrite);
  return true;
}

bool WinPrimitives::Move(core::FolderHandle& from, const std::string& name, core::FolderHandle& to,
                         const std::string& toName, bool acrossFileSystems) {
  const std::wstring source = Wide(name);
  const std::wstring destination = Wide(toName);
  HANDLE into = Of(to).Get();
  BY_HANDLE_FILE_INFORMATION info;
  const UniqueHandle entry =
      OpenEntry(Of(from).Get(), VolumeOf(Of(from)), source, ForChange(), Look::kIdentity, info);
  if (!entry) RaiseError(ERROR_FILE_NOT_FOUND, "NtCreateFile", source);
  // Never replacing, and the entry itself by another name (the case of its
  // letters) is there already too: the system would rename it in place.
  CheckPlace(into, destination, false);
  const NtStatus status = native::RenameAt(entry.Get(), into, destination, false);
  if (status >= 0) return true;
  if (status == native::kNameCollision) {
    Raise(err::kFileAlreadyExists,
          Cause(native::ErrorOf(status), "NtSetInformationFile", destination));
  }
  if (status != native::kNotSameDevice) RaiseStatus(status, "NtSetInformationFile", destination);
  if (!acrossFileSystems) return false;
  // To another volume: a copy there, whole before the source goes.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    std::vector<BYTE> data;
    if (!ReparseDataOf(entry.Get(), data, source)) Raise(err::kPathFileAccess);
    MakeLinkAt(into, destination, data, info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, false);
  } else {
    OpenFor how;
    how.access = GENERIC_READ;
    how.share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    how.options = FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
    UniqueHandle hold;
    if (const NtStatus s = native::OpenAt(Of(from).Get(), source, how, hold); s < 0) {
      RaiseStatus(s, "NtCreateFile", source);
    }
    BY_HANDLE_FILE_INFORMATION now;
    LookAt(hold.Get(), VolumeOf(Of(from)), Look::kAll, now, source);
    if (!SameFile(now, info)) Raise(err::kPathFileAccess);  // swapped meanwhile
    CopyData(hold.Get(), now, into, VolumeOf(Of(to)), destination, false, nullptr);
  }
  if (const DWORD e = Dispose(entry.Get(), info.dwFileAttributes, true, source); e != 0) {
    RaiseError(e, "SetFileInformationByHandle", source);
  }
  return true;
}

std::string WinPrimitives::FreshName(core::FolderHandle& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = RandomName();
    BY_HANDLE_FILE_INFORMATION info;
    if (!OpenEntry(Of(folder).Get(), 0, name, ForLooks(), Look::kAttributes, info)) {
      return Utf8(name);
    }
  }
  Raise(err::kPathFileAccess);
}

}  // namespace platform::win32
