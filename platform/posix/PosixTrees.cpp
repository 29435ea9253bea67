#include "platform/posix/PosixTrees.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/Failure.h"
#include "platform/Wildcard.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/Errno.h"
#include "platform/posix/Fd.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/Resolve.h"
#include "platform/posix/SharedFolder.h"

namespace platform::posix {
namespace {

constexpr int kListable = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPathOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether a folder of the walk lies in another user's place (Resolve.h,
// PlaceReport::anotherUsers): learnt for a top from the folders above it,
// handed down from a folder to its children, and up where it is kOwn.
enum class Owners { kUnknown, kOwn, kAnotherUsers };

// A folder held by the walk: its descriptor (O_RDONLY, so that it can be
// listed and its mode set; O_PATH where it may not be read) and its status
// when it was opened.
class DirFolder final : public core::TreeFolder {
 public:
  DirFolder(UniqueFd fd, bool listable, const struct stat& st, bool mountRoot = false) noexcept
      : fd_(std::move(fd)), listable_(listable), mountRoot_(mountRoot), st_(st) {}
  int Fd() const noexcept { return fd_.Get(); }
  bool Listable() const noexcept { return listable_; }
  bool MountRoot() const noexcept { return mountRoot_; }
  const struct stat& Stat() const noexcept { return st_; }
  Owners Place() const noexcept { return owners_; }
  void SetPlace(Owners owners) noexcept { owners_ = owners; }

 private:
  UniqueFd fd_;
  bool listable_;
  bool mountRoot_;
  struct stat st_;
  Owners owners_ = Owners::kUnknown;
};

DirFolder& Of(core::TreeFolder& folder) noexcept { return static_cast<DirFolder&>(folder); }
int FdOf(core::TreeFolder& folder) noexcept { return Of(folder).Fd(); }

bool MeansNoFolder(int e) noexcept { return e == ENOENT || e == ENOTDIR || e == ELOOP; }

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

// The status of the open folder `fd` as fstat gives it, and whether it is
// the root of a mount: statx's mount-root attribute (Linux 5.8 and later),
// which a bind mount of a folder of the same file system has too; where
// the kernel does not tell, a device other than `parentDevice` (the
// folder's parent's, or -1 where it is not known).
bool StatFolder(int fd, struct stat& st, dev_t parentDevice) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &sx) == 0) {
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
      return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
  } else if (::fstat(fd, &st) != 0) {
    RaiseErrno(errno, "fstat", "");
  }
  return parentDevice != static_cast<dev_t>(-1) && st.st_dev != parentDevice;
}

// Opens `name` of `at` as a folder with `extra` flags (O_NOFOLLOW below the
// top), to be listed where it may be read; null where it is missing or is
// no folder. `parentDevice` is the device of `at` where the walk knows it.
std::unique_ptr<core::TreeFolder> OpenDir(int at, const char* name, int extra,
                                          dev_t parentDevice = static_cast<dev_t>(-1)) {
  bool listable = true;
  UniqueFd fd(::openat(at, name, kListable | extra));
  if (!fd && errno == EACCES) {
    listable = false;
    fd.Reset(::openat(at, name, kPathOnly | extra));
  }
  if (!fd) {
    const int e = errno;
    if (MeansNoFolder(e)) return nullptr;
    RaiseErrno(e, "openat", name, Missing::kFolder);
  }
  struct stat st;
  const bool mountRoot = StatFolder(fd.Get(), st, parentDevice);
  if (!S_ISDIR(st.st_mode)) return nullptr;
  return std::make_unique<DirFolder>(std::move(fd), listable, st, mountRoot);
}

core::FileStamp StampOf(const struct stat& st) noexcept {
  core::FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.node = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.names = static_cast<std::uint32_t>(st.st_nlink);
  return stamp;
}

core::TreeKind KindOfMode(mode_t mode) noexcept {
  if (S_ISREG(mode)) return core::TreeKind::kFile;
  if (S_ISDIR(mode)) return core::TreeKind::kFolder;
  if (S_ISLNK(mode)) return core::TreeKind::kLink;
  return core::TreeKind::kOther;
}

// Every entry of the folder `fd` (readable) with its kind, links not
// followed, in the order of the file system: getdents64 into one buffer,
// the kind from the entry's type where the file system gives it.
void ReadEntries(int fd, std::vector<core::TreeItem>& items) {
  if (::lseek(fd, 0, SEEK_SET) < 0) RaiseErrno(errno, "lseek", "");
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n < 0) {
      const int e = errno;
      if (e == EINTR) continue;
      if (e == ENOENT) return;  // the folder was removed meanwhile: nothing in it
      RaiseErrno(e, "getdents64", "");
    }
    if (n == 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      core::TreeKind kind;
      std::int64_t size = -1;
      switch (entry->d_type) {
        case DT_REG:
          kind = core::TreeKind::kFile;
          break;
        case DT_DIR:
          kind = core::TreeKind::kFolder;
          break;
        case DT_LNK:
          kind = core::TreeKind::kLink;
          break;
        case DT_UNKNOWN: {
          struct stat st;
          if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone since the listing
            RaiseErrno(errno, "fstatat", name);
          }
          kind = KindOfMode(st.st_mode);
          if (kind == core::TreeKind::kFile) size = static_cast<std::int64_t>(st.st_size);
          break;
        }
        default:
          kind = core::TreeKind::kOther;
      }
      items.push_back(core::TreeItem{name, kind, size});
    }
  }
}

// A descriptor of `folder` that can be listed: its own, or one opened anew
// (70 where the folder may not be read).
int ListableFd(core::TreeFolder& folder, UniqueFd& reopened) {
  DirFolder& dir = Of(folder);
  if (dir.Listable()) return dir.Fd();
  reopened.Reset(::openat(dir.Fd(), ".", kListable));
  if (!reopened) RaiseErrno(errno, "openat", ".", Missing::kFolder);
  return reopened.Get();
}

// What a folder of the walk opened in `parent` knows of its place: another
// user's where its parent's is, or where it is another user's claim in a
// world-writable parent; unknown where the parent's is.
Owners PlaceBelow(DirFolder& parent, const struct stat& child) noexcept {
  if (parent.Place() != Owners::kOwn) return parent.Place();
  return IsAnotherUsersClaim(parent.Stat(), child.st_uid) ? Owners::kAnotherUsers : Owners::kOwn;
}

Owners PlaceOf(const PlaceReport& report) noexcept {
  return report.anotherUsers ? Owners::kAnotherUsers : Owners::kOwn;
}

// Fails with 70 where `to`, about to receive an entry, lies in another
// user's place: nothing of a copy or a move goes into what another user
// made first where anyone could.
void RequireOwnPlace(core::TreeFolder& to) {
  DirFolder& dir = Of(to);
  if (dir.Place() == Owners::kUnknown) dir.SetPlace(PlaceOf(LookAtPlace(dir.Fd())));
  if (dir.Place() == Owners::kAnotherUsers) Raise(err::kPermissionDenied);
}

// Looks at the entry `name` of `to` that a walk's new entry is to take
// the name of: 58 where it may not be replaced (without `overwrite`, or a
// folder), 70 where another user made it in a world-writable folder.
// Whether it is there; `there` is its status then.
bool CheckReplace(core::TreeFolder& to, const std::string& name, bool overwrite,
                  struct stat& there) {
  if (::fstatat(FdOf(to), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!overwrite || S_ISDIR(there.st_mode)) Raise(err::kFileAlreadyExists);
  if (IsAnotherUsersClaim(Of(to).Stat(), there.st_uid)) Raise(err::kPermissionDenied);
  return true;
}

// Gives the entry `made` of `folder` the name `name` in one step, over
// the entry that has it; `made` goes again where that fails.
void RenameOver(int folder, const std::string& made, const std::string& name) {
  if (::renameat(folder, made.c_str(), folder, name.c_str()) == 0) return;
  const int e = errno;
  ::unlinkat(folder, made.c_str(), 0);
  RaiseErrno(e, "renameat", name, Missing::kFolder);
}

}  // namespace

// The folder that holds a tree member's source or receives its copy: no
// folder from it up to the root may be one whose entries anyone can rename
// (70); whether it lies in another user's place is kept for the first entry
// made in it.
std::unique_ptr<core::TreeFolder> PosixTrees::OpenFolder(const std::string& full) {
  UniqueFd fd = OpenFolderOnce(full, Access::kEntries);
  const PlaceReport report = LookAtPlace(fd.Get());
  if (report.renamable) Raise(err::kPermissionDenied);
  auto folder = std::make_unique<DirFolder>(std::move(fd), false, report.folder);
  folder->SetPlace(PlaceOf(report));
  return folder;
}

std::unique_ptr<core::TreeFolder> PosixTrees::OpenTop(core::TreeFolder& holder,
                                                      const std::string& name) {
  Entry entry = Entry::In(FdOf(holder), name);
  FollowLinks(entry);
  std::unique_ptr<core::TreeFolder> top = OpenDir(entry.Folder(), entry.Name().c_str(), O_NOFOLLOW);
  if (!top) return top;
  DirFolder& dir = Of(*top);
  RequireOwner(entry, dir.Stat());
  if (entry.ViaLink()) {
    // A link led elsewhere: the top is judged by where it lies.
    const PlaceReport report = LookAtPlace(dir.Fd());
    if (report.renamable) Raise(err::kPermissionDenied);
    dir.SetPlace(PlaceOf(report));
  } else {
    dir.SetPlace(PlaceBelow(Of(holder), dir.Stat()));
  }
  return top;
}

std::vector<std::string> PosixTrees::MatchFolders(core::TreeFolder& holder,
                                                  std::string_view pattern) {
  UniqueFd reopened;
  std::vector<core::TreeItem> items;
  ReadEntries(ListableFd(holder, reopened), items);
  std::vector<std::string> names;
  for (core::TreeItem& item : items) {
    if (item.kind == core::TreeKind::kFolder && MatchesWildcard(pattern, item.name)) {
      names.push_back(std::move(item.name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool PosixTrees::KindOf(core::TreeFolder& holder, const std::string& name, core::TreeKind& kind) {
  struct stat st;
  if (::fstatat(FdOf(holder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int e = errno;
    if (MeansMissing(e)) return false;
    RaiseErrno(e, "fstatat", name, Missing::kFolder);
  }
  kind = KindOfMode(st.st_mode);
  return true;
}

core::FolderIdentity PosixTrees::Identity(core::TreeFolder& folder) {
  const struct stat& st = Of(folder).Stat();
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool PosixTrees::MountRoot(core::TreeFolder& folder) { return Of(folder).MountRoot(); }

std::unique_ptr<core::TreeFolder> PosixTrees::Child(core::TreeFolder& folder,
                                                    const std::string& name) {
  std::unique_ptr<core::TreeFolder> child =
      OpenDir(FdOf(folder), name.c_str(), O_NOFOLLOW, Of(folder).Stat().st_dev);
  if (child) Of(*child).SetPlace(PlaceBelow(Of(folder), Of(*child).Stat()));
  return child;
}

std::unique_ptr<core::TreeFolder> PosixTrees::Parent(core::TreeFolder& folder) {
  std::unique_ptr<core::TreeFolder> parent = OpenDir(FdOf(folder), "..", 0);
  if (!parent) Raise(err::kPathFileAccess);  // the folder was removed under the walk
  // Above a folder of the caller's own place lies no other user's.
  if (Of(folder).Place() == Owners::kOwn) Of(*parent).SetPlace(Owners::kOwn);
  return parent;
}

void PosixTrees::Read(core::TreeFolder& folder, std::vector<core::TreeItem>& items) {
  UniqueFd reopened;
  ReadEntries(ListableFd(folder, reopened), items);
}

bool PosixTrees::ReadOnly(core::TreeFolder& folder, const std::string& name) {
  struct stat st;
  if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool PosixTrees::Remove(core::TreeFolder& folder, const std::string& name) {
  if (::unlinkat(FdOf(folder), name.c_str(), 0) == 0) return true;
  const int e = errno;
  if (e == ENOENT) return true;
  if (e == EISDIR) return false;
  RaiseErrno(e, "unlinkat", name);
}

bool PosixTrees::MayEmpty(core::TreeFolder& folder) {
  return ::faccessat(FdOf(folder), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

void PosixTrees::RemoveFolder(core::TreeFolder& folder, const std::string& name) {
  if (::unlinkat(FdOf(folder), name.c_str(), AT_REMOVEDIR) == 0) return;
  const int e = errno;
  if (e == ENOENT) return;
  // Something was put in it meanwhile, or it was swapped for what is no
  // folder: the walk does not go after it.
  if (e == ENOTEMPTY || e == EEXIST || e == ENOTDIR) {
    Raise(err::kPathFileAccess, Cause(e, "unlinkat", name));
  }
  RaiseErrno(e, "unlinkat", name, Missing::kFolder);
}

void PosixTrees::MakeFolder(core::TreeFolder& to, const std::string& name) {
  RequireOwnPlace(to);
  if (::mkdirat(FdOf(to), name.c_str(), 0700) == 0) return;
  RaiseErrno(errno, "mkdirat", name, Missing::kFolder);
}

void PosixTrees::FinishFolder(core::TreeFolder& original, core::TreeFolder& copy, bool keepOwner) {
  const struct stat& st = Of(original).Stat();
  const int fd = FdOf(copy);
  mode_t mode = CopyMode(st, ::geteuid(), 0777);
  if (keepOwner && ::fchown(fd, st.st_uid, st.st_gid) == 0) mode = st.st_mode & 07777;
  if (::fchmod(fd, mode) != 0) RaiseErrno(errno, "fchmod", "");
  const timespec times[2] = {keepOwner ? st.st_atim : timespec{0, UTIME_OMIT}, st.st_mtim};
  if (::futimens(fd, times) != 0) RaiseErrno(errno, "futimens", "");
}

core::CopyOutcome PosixTrees::CopyFile(core::TreeFolder& from, const std::string& name,
                                       core::TreeFolder& to, const std::string& toName,
                                       bool overwrite, bool keepOwner, bool otherNamesToo,
                                       core::CopiedFile& copied) {
  RequireOwnPlace(to);
  struct stat source {};
  struct stat copy {};
  try {
    const bool made = CopyTreeFileAt(FdOf(from), name, FdOf(to), toName, overwrite, keepOwner,
                                     otherNamesToo, source, &copy);
    copied.source = StampOf(source);
    if (!made) return core::CopyOutcome::kHasOtherNames;
    copied.copy = StampOf(copy);
    return core::CopyOutcome::kCopied;
  } catch (const Failure& failure) {
    // 53: the name went away, or is no regular file now; the walk then
    // copies it as what it is.
    struct stat st;
    if (failure.Number() == err::kFileNotFound &&
        (::fstatat(FdOf(from), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
         !S_ISREG(st.st_mode))) {
      return core::CopyOutcome::kNoFile;
    }
    throw;
  }
}

bool PosixTrees::Link(core::TreeFolder& from, const std::string& name,
                      const core::FileStamp& expected, core::TreeFolder& to,
                      const std::string& toName, bool overwrite) {
  RequireOwnPlace(to);
  struct stat st;
  if (::fstatat(FdOf(from), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != expected.device ||
      static_cast<std::uint64_t>(st.st_ino) != expected.node) {
    return false;  // not the copy any more
  }
  struct stat there;
  const bool exists = CheckReplace(to, toName, overwrite, there);
  // A read-only file is not replaced, as a copy's overwrite does not.
  if (exists && S_ISREG(there.st_mode) && (there.st_mode & S_IWUSR) == 0) {
    Raise(err::kPermissionDenied);
  }
  // A name that replaces is made under a fresh name first, then renamed
  // over the old entry in one step.
  const std::string made = exists ? FreshName(to) : toName;
  if (::linkat(FdOf(from), name.c_str(), FdOf(to), made.c_str(), 0) != 0) {
    const int e = errno;
    if (e == EEXIST) Raise(err::kFileAlreadyExists, Cause(e, "linkat", made));
    // No hard links here (or too many of them): the walk copies instead.
    if (e == EPERM || e == EMLINK || e == EXDEV || e == ENOTSUP) return false;
    RaiseErrno(e, "linkat", made, Missing::kFolder);
  }
  if (exists) RenameOver(FdOf(to), made, toName);
  return true;
}

bool PosixTrees::Stamp(core::TreeFolder& folder, const std::string& name, core::FileStamp& stamp) {
  struct stat st;
  if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (MeansMissing(errno)) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  if (S_ISDIR(st.st_mode)) return false;
  stamp = StampOf(st);
  return true;
}

bool PosixTrees::CopyLink(core::TreeFolder& from, const std::string& name, core::TreeFolder& to,
                          const std::string& toName, bool overwrite, bool keepOwner,
                          core::FileStamp& copied) {
  struct stat link;
  if (::fstatat(FdOf(from), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  if (!S_ISLNK(link.st_mode)) return false;  // swapped since it was read
  copied = StampOf(link);
  std::string target;
  try {
    target = ReadLinkAt(FdOf(from), name);
  } catch (const Failure&) {
    struct stat again;
    if (::fstatat(FdOf(from), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(again.st_mode)) {
      return false;  // gone or swapped between the two looks
    }
    throw;
  }

  RequireOwnPlace(to);
  struct stat there;
  const bool exists = CheckReplace(to, toName, overwrite, there);
  // A link that replaces is made under a fresh name first, then renamed
  // over the old entry in one step.
  const std::string made = exists ? FreshName(to) : toName;
  if (::symlinkat(target.c_str(), FdOf(to), made.c_str()) != 0) {
    RaiseErrno(errno, "symlinkat", made, Missing::kFolder);
  }
  // Who owns a link decides whether it is followed (Resolve.h): a copy of
  // another user's link stays that user's where the copier may keep it, so
  // it never becomes a link the copier trusts. A move that cannot keep the
  // owner is refused.
  if (link.st_uid != ::geteuid() || keepOwner) {
    if (::fchownat(FdOf(to), made.c_str(), link.st_uid, link.st_gid, AT_SYMLINK_NOFOLLOW) != 0 &&
        keepOwner && link.st_uid != ::geteuid()) {
      ::unlinkat(FdOf(to), made.c_str(), 0);
      Raise(err::kPermissionDenied);
    }
  }
  if (exists) RenameOver(FdOf(to), made, toName);
  return true;
}

bool PosixTrees::Rename(core::TreeFolder& from, const std::string& name, core::TreeFolder& to,
                        const std::string& toName) {
  RequireOwnPlace(to);
  return PlaceNoReplace(FdOf(from), name, FdOf(to), toName);
}

// A reader's folder: links followed as open() follows them, the top of a
// size and nothing changed through it.
std::unique_ptr<core::TreeFolder> PosixTrees::OpenToRead(const std::string& full) {
  UniqueFd fd(::open(full.c_str(), kListable));
  if (!fd) RaiseErrno(errno, "open", full, Missing::kFolder);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno, "fstat", full);
  return std::make_unique<DirFolder>(std::move(fd), true, st);
}

bool PosixTrees::FileSize(core::TreeFolder& folder, const std::string& name,
                          std::int64_t& bytes) {
  struct stat st;
  if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  if (!S_ISREG(st.st_mode)) return false;
  bytes = static_cast<std::int64_t>(st.st_size);
  return true;
}

std::string PosixTrees::FreshName(core::TreeFolder& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = FreshHiddenName();
    struct stat st;
    if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      return name;
    }
  }
  Raise(err::kPathFileAccess);
}

}  // namespace platform::posix
