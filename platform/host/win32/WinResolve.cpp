#include "platform/host/win32/WinResolve.h"

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

using native::NtStatus;
using native::OpenFor;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What the resolver holds each folder of the way with: enough to open what
// it holds relative to it, and no more, so that a folder the caller may
// pass through but not list is no obstacle. Its owner is asked by a handle
// of its own (OwnerAt), where a link needs it.
constexpr ACCESS_MASK kWalkAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// The links one resolution follows at most, as the system's own limit.
constexpr int kMostLinks = 63;
constexpr NtStatus kPathNotFound = static_cast<NtStatus>(0xC000003A);  // a folder on the way
// A reparse point whose tag says it stands for another name (a symbolic
// link, a junction): IsReparseTagNameSurrogate.
constexpr DWORD kNameSurrogate = 0x20000000;

std::atomic<OwnerLookups*> given{nullptr};
std::atomic<bool> walkEveryPath{false};

std::wstring SidText(PSID sid) {
  if (!sid) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  std::wstring result(text);
  LocalFree(text);
  return result;
}

std::wstring TokenSid(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  GetTokenInformation(token, what, nullptr, 0, &size);
  if (size == 0) return {};
  auto buffer = std::make_unique<std::max_align_t[]>(size / sizeof(std::max_align_t) + 1);
  if (!GetTokenInformation(token, what, buffer.get(), size, &size)) return {};
  if (what == TokenUser) return SidText(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid);
  return SidText(reinterpret_cast<TOKEN_OWNER*>(buffer.get())->Owner);
}

class SystemLookups final : public OwnerLookups {
 public:
  std::wstring OwnerOf(HANDLE h) override {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &sd) != ERROR_SUCCESS) {
      return {};
    }
    std::wstring text = SidText(owner);
    LocalFree(sd);
    return text;
  }
  // Asked anew each time: a thread may act for another user meanwhile.
  bool IsCallers(std::wstring_view sid) override {
    if (sid.empty()) return false;
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return false;
    }
    const UniqueHandle held(token);
    return sid == TokenSid(token, TokenUser) || sid == TokenSid(token, TokenOwner);
  }
};

[[noreturn]] void RaiseRefused(const std::wstring& link) {
  Raise(err::kPermissionDenied, Cause(ERROR_ACCESS_DENIED, "reparse point", link));
}

// The length of the root of a full path: "C:\" or "\\server\share\".
std::size_t RootLength(const std::wstring& full) noexcept {
  if (full.size() >= 3 && full[1] == L':') return 3;
  if (full.rfind(L"\\\\", 0) == 0) {
    const std::size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos) return full.size();
    const std::size_t share = full.find(L'\\', server + 1);
    return share == std::wstring::npos ? full.size() : share + 1;
  }
  return 0;
}

// Where the link held by `link` (in the folder `folder`, by its path)
// leads, as a full path, from its reparse data: false where the system
// gives none (Wine's links have none) or it leads to no path of a drive or
// share (a volume by its name): the system then follows it itself.
bool TargetOf(HANDLE link, const std::wstring& folder, std::wstring& target) {
  std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD n = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                       static_cast<DWORD>(data.size()), &n, nullptr)) {
    return false;
  }
  // The layout of REPARSE_DATA_BUFFER: a tag, a length and a reserved
  // word, then the offsets and lengths of the substitute and printed names
  // (bytes into the path buffer), a symbolic link's flags, the buffer.
  struct Header {
    ULONG tag;
    USHORT length;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
  } header;
  if (n < sizeof header) return false;
  std::memcpy(&header, data.data(), sizeof header);
  std::size_t buffer = sizeof header;
  bool relative = false;
  if (header.tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags = 0;
    if (n < buffer + sizeof flags) return false;
    std::memcpy(&flags, data.data() + buffer, sizeof flags);
    relative = (flags & 1) != 0;  // SYMLINK_FLAG_RELATIVE
    buffer += sizeof flags;
  } else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return false;
  }
  if (buffer + header.substituteOffset + header.substituteLength > n) return false;
  std::wstring text(header.substituteLength / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data() + buffer + header.substituteOffset, header.substituteLength);
  if (relative) {
    // Relative to the folder that holds the link, ".." taken as the text
    // says (as the system takes it).
    target = Normalise(Utf8(Join(folder, text))).full;
    return true;
  }
  if (text.rfind(L"\\??\\UNC\\", 0) == 0) {
    target = L"\\\\" + text.substr(8);
  } else if (text.rfind(L"\\??\\", 0) == 0 && text.size() >= 6 && text[5] == L':') {
    target = text.substr(4);
  } else {
    return false;
  }
  if (target.size() > RootLength(target) && target.back() == L'\\') target.pop_back();
  return RootLength(target) != 0;
}

// Whether the system gives the folder held by `h` the path `full`: a
// folder the system reached through a link it followed has the path of
// what the link leads to. False where the system cannot say.
bool HasPath(HANDLE h, const std::wstring& full) {
  std::wstring buffer(full.size() + 16, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return false;
    if (n < buffer.size()) {
      return SameText(FromApiPath(std::wstring_view(buffer.data(), n)), full);
    }
    buffer.assign(n + 1, L'\0');
  }
}

bool NoFolder(DWORD e) noexcept {
  return IsNotThere(e) || e == ERROR_DIRECTORY || e == ERROR_CANT_ACCESS_FILE;
}

// The owner of what `h` holds: asked of `h`, or, where that may not read
// its security, of a new handle of it that may.
std::wstring OwnerAt(HANDLE h, OwnerLookups& owners) {
  if (std::wstring owner = owners.OwnerOf(h); !owner.empty()) return owner;
  OpenFor how;
  how.access = READ_CONTROL | FILE_READ_ATTRIBUTES;
  UniqueHandle control;
  if (native::OpenAt(h, L"", how, control) < 0) return {};
  return owners.OwnerOf(control.Get());
}

class Walk {
 public:
  // The folder `full` itself, every link on the way and a final one judged
  // by the rule; null where it is missing or no folder.
  UniqueHandle Folder(const std::wstring& full) {
    if (!walkEveryPath) {
      bool walk = false;
      UniqueHandle h = Fast(full, walk);
      if (!walk) return h;
    }
    const std::size_t rootLength = RootLength(full);
    if (rootLength == 0) Raise(err::kBadFileName);
    std::wstring path = full.substr(0, rootLength);
    UniqueHandle folder;
    OpenFor how;
    how.access = kWalkAccess;
    how.options = FILE_DIRECTORY_FILE;
    if (const NtStatus status = native::OpenAt(nullptr, NtPathOf(path), how, folder); status < 0) {
      return Missing(status, "NtCreateFile", path);
    }
    for (std::size_t at = rootLength; at < full.size();) {
      std::size_t end = full.find(L'\\', at);
      if (end == std::wstring::npos) end = full.size();
      const std::wstring name = full.substr(at, end - at);
      at = end + 1;
      if (name.empty()) continue;
      UniqueHandle child;
      if (const NtStatus status = native::OpenAt(folder.Get(), name, how, child); status < 0) {
        return Missing(status, "NtCreateFile", Join(path, name));
      }
      if (!IsLinkEntry(child.Get(), folder.Get(), name)) {
        folder = std::move(child);
        path = Join(path, name);
        continue;
      }
      folder = Follow(folder.Get(), path, name, child.Get());
      if (!folder) return folder;
    }
    return folder;
  }

  // The folder that the link `name` of `holder` (at `path`), held as itself
  // by `link`, leads to, where the rule follows it; `path` becomes its path.
  UniqueHandle Follow(HANDLE holder, std::wstring& path, const std::wstring& name, HANDLE link) {
    const std::wstring at = Join(path, name);
    const LinkJudgement judged = JudgeLink(holder, link, at);
    if (++links_ > kMostLinks)
      Raise(err::kPathFileAccess, Cause(ERROR_CANT_RESOLVE_FILENAME, "reparse point", at));
    UniqueHandle next;
    std::wstring target;
    if (TargetOf(link, path, target)) {
      next = Folder(target);
      if (!next) return next;
      path = target;
    } else {
      OpenFor how;
      how.access = kWalkAccess;
      how.options = FILE_DIRECTORY_FILE;
      how.itself = false;
      if (const NtStatus status = native::OpenAt(holder, name, how, next); status < 0) {
        return Missing(status, "NtCreateFile", at);
      }
      path = at;
    }
    CheckLedTo(judged, next.Get(), at);
    return next;
  }

  int links_ = 0;

 private:
  // One open by the path (OpenByPath); `walk` where the path must be
  // walked after all.
  UniqueHandle Fast(const std::wstring& full, bool& walk) {
    OpenFor how;
    how.access = kWalkAccess;
    how.options = FILE_DIRECTORY_FILE;
    UniqueHandle h;
    bool vouched = false;
    const NtStatus status = OpenByPath(full, how, h, vouched);
    if (status == native::kReparsePointEncountered) {
      walk = true;
      return h;
    }
    if (status < 0) return Missing(status, "NtCreateFile", full);
    // A final link, or a path the system does not vouch for.
    walk = !vouched || IsLinkEntry(h.Get(), nullptr, {});
    if (walk) h.Close();
    return h;
  }

  // Null where `status` says a folder is missing or no folder; other
  // failures throw.
  static UniqueHandle Missing(NtStatus status, std::string_view call, const std::wstring& path) {
    const DWORD e = native::ErrorOf(status);
    if (!NoFolder(e)) RaiseError(e, call, path);
    return {};
  }
};

}  // namespace

// "\??\C:\a", "\??\UNC\server\share\a".
std::wstring NtPathOf(const std::wstring& full) {
  std::wstring api = ApiPath(full);
  if (api.rfind(L"\\\\?\\", 0) == 0) api[1] = L'?', api[2] = L'?';
  return api;
}

NtStatus OpenByPath(const std::wstring& full, const OpenFor& how, UniqueHandle& out,
                    bool& vouched) {
  vouched = false;
  OpenFor itself = how;
  itself.itself = true;
  if (!native::StopsAtReparsePoints()) {
    const NtStatus status = native::OpenAt(nullptr, NtPathOf(full), itself, out);
    vouched = status >= 0 && HasPath(out.Get(), full);
    return status;
  }
  // The root by its full name, the rest relative to it in one call that
  // stops at any reparse point.
  const std::size_t rootLength = RootLength(full);
  if (rootLength == 0) Raise(err::kBadFileName);
  if (rootLength >= full.size()) {
    const NtStatus status = native::OpenAt(nullptr, NtPathOf(full), itself, out);
    vouched = status >= 0;
    return status;
  }
  OpenFor root;
  root.access = FILE_READ_ATTRIBUTES;
  root.options = FILE_DIRECTORY_FILE;
  UniqueHandle top;
  if (const NtStatus status =
          native::OpenAt(nullptr, NtPathOf(full.substr(0, rootLength)), root, top);
      status < 0) {
    return status;
  }
  const NtStatus status =
      native::OpenAt(top.Get(), std::wstring_view(full).substr(rootLength), itself, out);
  // A system that refused the flag on this very call (and is not asked with
  // it again) vouches for nothing.
  vouched = status >= 0 && (native::StopsAtReparsePoints() || HasPath(out.Get(), full));
  return status;
}

OwnerLookups& SystemOwners() {
  static SystemLookups owners;
  return owners;
}

OwnerLookups& Owners() noexcept {
  OwnerLookups* lookups = given.load();
  return lookups ? *lookups : SystemOwners();
}

void UseOwnerLookups(OwnerLookups* lookups) noexcept { given = lookups; }

void WalkEveryPathForTesting(bool walk) noexcept { walkEveryPath = walk; }

bool IsSystemOwner(std::wstring_view sid) noexcept {
  return sid == L"S-1-5-18" ||      // SYSTEM
         sid == L"S-1-5-32-544" ||  // Administrators
         sid ==
             L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";  // TrustedInstaller
}

LinkTrust TrustLink(std::wstring_view link, std::wstring_view holder, OwnerLookups& owners) {
  if (link.empty()) return LinkTrust::kRefused;
  if (owners.IsCallers(link)) return LinkTrust::kFollowed;
  if (IsSystemOwner(link) && IsSystemOwner(holder)) return LinkTrust::kFollowed;
  if (link == holder) return LinkTrust::kFollowedToHoldersOwn;
  return LinkTrust::kRefused;
}

LinkJudgement JudgeLink(HANDLE holder, HANDLE link, const std::wstring& at) {
  OwnerLookups& owners = Owners();
  LinkJudgement judged;
  judged.holderOwner = OwnerAt(holder, owners);
  judged.trust = TrustLink(OwnerAt(link, owners), judged.holderOwner, owners);
  if (judged.trust == LinkTrust::kRefused) RaiseRefused(at);
  return judged;
}

void CheckLedTo(const LinkJudgement& judged, HANDLE target, const std::wstring& at) {
  if (judged.trust == LinkTrust::kFollowedToHoldersOwn &&
      OwnerAt(target, Owners()) != judged.holderOwner) {
    RaiseRefused(at);
  }
}

bool IsLinkEntry(HANDLE h, HANDLE folder, std::wstring_view name) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
    RaiseLastError("GetFileInformationByHandleEx", std::wstring(name));
  }
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A reparse point that stands for no other name (a file of the cloud,
    // say) is what it holds; one without a tag is a link the system
    // followed.
    return tag.ReparseTag == 0 || (tag.ReparseTag & kNameSurrogate);
  }
  if (!folder || !native::FollowsEveryLink()) return false;
  ULONG attributes = 0;
  return native::EntryAttributes(folder, name, attributes) >= 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

// The folder that holds the last component of `full` (the root itself for
// a root), every link on the way judged; null where a folder on the way is
// missing or no folder. `name` is the last component (empty for a root).
UniqueHandle ResolveHolder(const std::wstring& full, std::wstring& name) {
  Walk walk;
  if (IsRoot(full)) {
    name.clear();
    return walk.Folder(full);
  }
  name = LastComponent(full);
  return walk.Folder(win32::ParentOf(full));
}

NtStatus OpenLastAt(HANDLE holder, const std::wstring& full, const std::wstring& name,
                    const OpenFor& how, int links, UniqueHandle& out) {
  OpenFor itself = how;
  itself.itself = true;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Most entries are no link: opened as themselves at once.
    NtStatus status = native::OpenAt(holder, name, itself, out);
    // Where the system follows every link, only a folder's listing marks
    // one, and a link to a file shows as a file: for what must be no
    // folder the listing is not asked.
    const bool file = (how.options & FILE_NON_DIRECTORY_FILE) != 0;
    if (status >= 0 && !IsLinkEntry(out.Get(), file ? nullptr : holder, name)) return status;
    out.Close();
    // A link, or what this open may not take: looked at as itself.
    OpenFor looks;
    looks.access = FILE_READ_ATTRIBUTES | READ_CONTROL;
    UniqueHandle link;
    if (native::OpenAt(holder, name, looks, link) < 0 || !IsLinkEntry(link.Get(), holder, name)) {
      if (status < 0) return status;
      continue;  // no link any more: opened again
    }
    const LinkJudgement judged = JudgeLink(holder, link.Get(), full);
    if (links + 1 > kMostLinks) {
      Raise(err::kPathFileAccess, Cause(ERROR_CANT_RESOLVE_FILENAME, "reparse point", full));
    }
    // Nothing is made through a link: what it leads to must be there.
    OpenFor through = how;
    if (judged.trust == LinkTrust::kFollowedToHoldersOwn) through.access |= READ_CONTROL;
    through.disposition = FILE_OPEN;
    std::wstring target;
    if (TargetOf(link.Get(), win32::ParentOf(full), target)) {
      // What it leads to, resolved in its turn.
      Walk walk;
      walk.links_ = links + 1;
      const UniqueHandle folder = walk.Folder(IsRoot(target) ? target : win32::ParentOf(target));
      if (!folder) return kPathNotFound;
      status =
          OpenLastAt(folder.Get(), target, IsRoot(target) ? std::wstring() : LastComponent(target),
                     through, walk.links_, out);
    } else {
      status = native::OpenAt(holder, name, through, out);
    }
    if (status >= 0) {
      try {
        CheckLedTo(judged, out.Get(), full);
      } catch (...) {
        out.Close();
        throw;
      }
    }
    // A dangling link where the operation would make its entry: the name
    // is there (58), as a link.
    if (status < 0 && how.disposition != FILE_OPEN && IsNotThere(native::ErrorOf(status))) {
      return native::kNameCollision;
    }
    return status;
  }
  Raise(err::kPathFileAccess);  // an entry that keeps changing between link and no link
}

}  // namespace

NtStatus OpenResolved(const std::wstring& full, const OpenFor& how, bool followTrusted,
                      UniqueHandle& out) {
  if (!walkEveryPath && (how.disposition == FILE_OPEN || native::StopsAtReparsePoints())) {
    bool vouched = false;
    const NtStatus status = OpenByPath(full, how, out, vouched);
    if (status >= 0) {
      // The entry itself, reached without a link on the way: done, unless
      // it is a link the operation follows.
      if (vouched && !(followTrusted && IsLinkEntry(out.Get(), nullptr, {}))) return status;
      out.Close();
    } else if (status != native::kReparsePointEncountered) {
      return status;
    }
  }
  std::wstring name;
  const UniqueHandle holder = ResolveHolder(full, name);
  if (!holder) return kPathNotFound;
  if (name.empty()) return native::OpenAt(holder.Get(), L"", how, out);
  if (!followTrusted || how.itself) return native::OpenAt(holder.Get(), name, how, out);
  return OpenLastAt(holder.Get(), full, name, how, 0, out);
}

}  // namespace platform::win32
