#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/core/Wildcard.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Fd.h"
#include "platform/host/posix/Paths.h"
#include "platform/host/posix/Resolve.h"
#include "platform/host/posix/SharedFolder.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/PosixPrimitives.h"

namespace platform::posix {
namespace {

constexpr int kListable = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPathOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether a folder of the walk lies in another user's place (host/posix/Resolve.h,
// PlaceReport::anotherUsers): learnt for a top from the folders above it,
// handed down from a folder to its children, and up where it is kOwn.
enum class Owners { kUnknown, kOwn, kAnotherUsers };

// A folder held open: its descriptor (O_RDONLY, so that it can be listed
// and its mode set; O_PATH where it may not be read), its status when it
// was opened, what is known of its place, and the place that the file
// operations making entries in it found good (a wildcard's copies and
// moves into it walk up to the root once, not once per file).
class FdFolder final : public core::FolderHandle {
 public:
  FdFolder(UniqueFd fd, bool listable, const struct stat& st, bool mountRoot = false) noexcept
      : fd_(std::move(fd)), listable_(listable), mountRoot_(mountRoot), st_(st) {}
  int Fd() const noexcept { return fd_.Get(); }
  bool Listable() const noexcept { return listable_; }
  bool MountRoot() const noexcept { return mountRoot_; }
  const struct stat& Stat() const noexcept { return st_; }
  Owners Place() const noexcept { return owners_; }
  void SetPlace(Owners owners) noexcept { owners_ = owners; }
  CheckedPlace& Placed() noexcept { return placed_; }
  // Opened by its path for its entries, and not yet held to the trees'
  // rule (RequireFixed).
  bool Unfixed() const noexcept { return unfixed_; }
  void SetUnfixed(bool unfixed) noexcept { unfixed_ = unfixed; }
  void SetStat(const struct stat& st) noexcept { st_ = st; }

 private:
  UniqueFd fd_;
  bool listable_;
  bool mountRoot_;
  struct stat st_;
  Owners owners_ = Owners::kUnknown;
  CheckedPlace placed_;
  bool unfixed_ = false;
};

FdFolder& Of(core::FolderHandle& folder) noexcept { return static_cast<FdFolder&>(folder); }
int FdOf(core::FolderHandle& folder) noexcept { return Of(folder).Fd(); }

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
std::unique_ptr<FdFolder> OpenDir(int at, const char* name, int extra,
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
  return std::make_unique<FdFolder>(std::move(fd), listable, st, mountRoot);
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

core::EntryKind KindOfMode(mode_t mode) noexcept {
  if (S_ISREG(mode)) return core::EntryKind::kFile;
  if (S_ISDIR(mode)) return core::EntryKind::kFolder;
  if (S_ISLNK(mode)) return core::EntryKind::kLink;
  return core::EntryKind::kOther;
}

// Every entry of the folder `fd` (readable) with its kind, links not
// followed, in the order of the file system: getdents64 into one buffer,
// the kind from the entry's type where the file system gives it.
void ReadEntries(int fd, std::vector<core::Entry>& items) {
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
      core::EntryKind kind;
      std::int64_t size = -1;
      switch (entry->d_type) {
        case DT_REG:
          kind = core::EntryKind::kFile;
          break;
        case DT_DIR:
          kind = core::EntryKind::kFolder;
          break;
        case DT_LNK:
          kind = core::EntryKind::kLink;
          break;
        case DT_UNKNOWN: {
          struct stat st;
          if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone since the listing
            RaiseErrno(errno, "fstatat", name);
          }
          kind = KindOfMode(st.st_mode);
          if (kind == core::EntryKind::kFile) size = static_cast<std::int64_t>(st.st_size);
          break;
        }
        default:
          kind = core::EntryKind::kOther;
      }
      items.push_back(core::Entry{name, kind, size});
    }
  }
}

// A descriptor of `folder` that can be listed: its own, or one opened anew
// (70 where the folder may not be read).
int ListableFd(core::FolderHandle& folder, UniqueFd& reopened) {
  FdFolder& dir = Of(folder);
  if (dir.Listable()) return dir.Fd();
  reopened.Reset(::openat(dir.Fd(), ".", kListable));
  if (!reopened) RaiseErrno(errno, "openat", ".", Missing::kFolder);
  return reopened.Get();
}

// What a folder of the walk opened in `parent` knows of its place: another
// user's where its parent's is, or where it is another user's claim in a
// world-writable parent; unknown where the parent's is.
Owners PlaceBelow(FdFolder& parent, const struct stat& child) noexcept {
  if (parent.Place() != Owners::kOwn) return parent.Place();
  return IsAnotherUsersClaim(parent.Stat(), child.st_uid) ? Owners::kAnotherUsers : Owners::kOwn;
}

Owners PlaceOf(const PlaceReport& report) noexcept {
  return report.anotherUsers ? Owners::kAnotherUsers : Owners::kOwn;
}

// Fails with 70 where `to`, about to receive an entry, lies in another
// user's place: nothing of a copy or a move goes into what another user
// made first where anyone could.
void RequireOwnPlace(core::FolderHandle& to) {
  FdFolder& dir = Of(to);
  if (dir.Place() == Owners::kUnknown) dir.SetPlace(PlaceOf(LookAtPlace(dir.Fd())));
  if (dir.Place() == Owners::kAnotherUsers) Raise(err::kPermissionDenied);
}

// Looks at the entry `name` of `to` that a walk's new entry is to take
// the name of: 58 where it may not be replaced (without `overwrite`, or a
// folder), 70 where another user made it in a world-writable folder.
// Whether it is there; `there` is its status then.
bool CheckReplace(core::FolderHandle& to, const std::string& name, bool overwrite,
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

// Holds a folder opened by its path for its entries to the trees' rule the
// first time a tree operation uses it: nothing from it up to the root may
// be one whose entries anyone can rename (70); whether it lies in another
// user's place is kept for the first entry made in it.
FdFolder& RequireFixed(core::FolderHandle& folder) {
  FdFolder& dir = Of(folder);
  if (!dir.Unfixed()) return dir;
  const PlaceReport report = LookAtPlace(dir.Fd());
  if (report.renamable) Raise(err::kPermissionDenied);
  dir.SetStat(report.folder);
  dir.SetPlace(PlaceOf(report));
  dir.SetUnfixed(false);
  return dir;
}

}  // namespace

// A reader's folder (kRead): links followed as open() follows them, the
// top of a listing or a size and nothing changed through it. A folder for
// its entries (kEntries, kList): every component resolved once by the
// resolver and its trust rule (host/posix/Resolve.h).
std::unique_ptr<core::FolderHandle> PosixPrimitives::Open(const std::string& full,
                                                          core::Access access) {
  if (access == core::Access::kRead) {
    UniqueFd fd(::open(full.c_str(), kListable));
    if (!fd) RaiseErrno(errno, "open", full, Missing::kFolder);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno, "fstat", full);
    return std::make_unique<FdFolder>(std::move(fd), true, st);
  }
  UniqueFd fd = OpenFolderOnce(full, access);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno, "fstat", full);
  auto folder = std::make_unique<FdFolder>(std::move(fd), access == core::Access::kList, st);
  folder->SetUnfixed(true);
  return folder;
}

std::unique_ptr<core::FolderHandle> PosixPrimitives::OpenChild(core::FolderHandle& holder,
                                                               const std::string& name,
                                                               core::Follow follow) {
  FdFolder& at = RequireFixed(holder);
  if (follow == core::Follow::kNever) {
    std::unique_ptr<FdFolder> child = OpenDir(at.Fd(), name.c_str(), O_NOFOLLOW, at.Stat().st_dev);
    if (child) child->SetPlace(PlaceBelow(at, child->Stat()));
    return child;
  }
  if (follow == core::Follow::kLinks) return OpenDir(at.Fd(), name.c_str(), 0);
  // A final link followed only as the trust rule allows.
  Entry entry = Entry::In(at.Fd(), name);
  FollowLinks(entry);
  std::unique_ptr<FdFolder> top = OpenDir(entry.Folder(), entry.Name().c_str(), O_NOFOLLOW);
  if (!top) return top;
  RequireOwner(entry, top->Stat());
  if (entry.ViaLink()) {
    // A link led elsewhere: the folder is judged by where it lies.
    const PlaceReport report = LookAtPlace(top->Fd());
    if (report.renamable) Raise(err::kPermissionDenied);
    top->SetPlace(PlaceOf(report));
  } else {
    top->SetPlace(PlaceBelow(at, top->Stat()));
  }
  return top;
}

std::unique_ptr<core::FolderHandle> PosixPrimitives::Parent(core::FolderHandle& folder) {
  FdFolder& at = RequireFixed(folder);
  std::unique_ptr<FdFolder> parent = OpenDir(at.Fd(), "..", 0);
  if (!parent) Raise(err::kPathFileAccess);  // the folder was removed under the walk
  // Above a folder of the caller's own place lies no other user's.
  if (at.Place() == Owners::kOwn) parent->SetPlace(Owners::kOwn);
  return parent;
}

core::FolderIdentity PosixPrimitives::Identity(core::FolderHandle& folder) {
  const struct stat& st = RequireFixed(folder).Stat();
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool PosixPrimitives::MountRoot(core::FolderHandle& folder) {
  return RequireFixed(folder).MountRoot();
}

bool PosixPrimitives::MayEmpty(core::FolderHandle& folder) {
  return ::faccessat(RequireFixed(folder).Fd(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Following links: the listing of Inspect.h. Not following them: the
// entries as Read gives them, sorted.
std::vector<std::string> PosixPrimitives::List(core::FolderHandle& folder, core::EntryKind kind,
                                               std::string_view pattern, core::Follow follow) {
  if (follow == core::Follow::kLinks) return ListFolderAt(FdOf(folder), kind, pattern);
  UniqueFd reopened;
  std::vector<core::Entry> entries;
  ReadEntries(ListableFd(RequireFixed(folder), reopened), entries);
  std::vector<std::string> names;
  for (core::Entry& entry : entries) {
    if (entry.kind == kind && (pattern.empty() || MatchesWildcard(pattern, entry.name))) {
      names.push_back(std::move(entry.name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// By inode number: on ext4 (and the other file systems that hand out
// inode numbers in the order files are made) that is about the order the
// files were made in, in which unlinking them touches the folder's blocks
// and the inode table in turn; name order is some 20 % slower for 2,000
// files, the folder's own (hash) order some 30 %.
std::vector<std::string> PosixPrimitives::ListForRemoval(core::FolderHandle& folder,
                                                         std::string_view pattern) {
  return ListFolderAt(FdOf(folder), core::EntryKind::kFile, pattern, ListOrder::kInode);
}

void PosixPrimitives::Read(core::FolderHandle& folder, std::vector<core::Entry>& entries) {
  UniqueFd reopened;
  ReadEntries(ListableFd(RequireFixed(folder), reopened), entries);
}

// kTrusted and kLinks look alike: a look changes nothing through a link.
core::EntryKind PosixPrimitives::KindOf(core::FolderHandle& folder, const std::string& name,
                                        core::Follow follow) {
  struct stat st;
  if (follow != core::Follow::kNever) {
    if (::fstatat(FdOf(folder), name.c_str(), &st, 0) != 0) {
      const int e = errno;
      if (e == ENOENT) return core::EntryKind::kMissing;
      RaiseErrno(e, "fstatat", name);
    }
    return S_ISLNK(st.st_mode) ? core::EntryKind::kOther : KindOfMode(st.st_mode);
  }
  if (::fstatat(RequireFixed(folder).Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int e = errno;
    if (MeansMissing(e)) return core::EntryKind::kMissing;
    RaiseErrno(e, "fstatat", name, Missing::kFolder);
  }
  return KindOfMode(st.st_mode);
}

// A regular file without write permission for its owner; a link goes as a
// link, whatever its target's mode.
bool PosixPrimitives::ReadOnly(core::FolderHandle& folder, const std::string& name) {
  struct stat st;
  if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool PosixPrimitives::Stamp(core::FolderHandle& folder, const std::string& name,
                            core::FileStamp& stamp) {
  struct stat st;
  if (::fstatat(RequireFixed(folder).Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (MeansMissing(errno)) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  if (S_ISDIR(st.st_mode)) return false;
  stamp = StampOf(st);
  return true;
}

bool PosixPrimitives::FileSize(core::FolderHandle& folder, const std::string& name,
                               std::int64_t& bytes) {
  struct stat st;
  if (::fstatat(RequireFixed(folder).Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    RaiseErrno(errno, "fstatat", name);
  }
  if (!S_ISREG(st.st_mode)) return false;
  bytes = static_cast<std::int64_t>(st.st_size);
  return true;
}

// The cores are those the process may run on (its affinity mask); the
// handles are what the descriptor limit leaves once half of it and 32 more
// are kept for the rest of the program: none at a limit of 64 and less.
core::WalkResources PosixPrimitives::ForWalks() {
  core::WalkResources resources;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    resources.cores = static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
  } else {
    resources.cores = core::FolderOps::ForWalks().cores;
  }
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const rlim_t keep = limit.rlim_cur / 2 + 32;
    resources.handles = limit.rlim_cur > keep ? static_cast<std::size_t>(limit.rlim_cur - keep) : 0;
  } else {
    resources.handles = 4096;
  }
  return resources;
}

std::string PosixPrimitives::FreshName(core::FolderHandle& folder) {
  const int fd = RequireFixed(folder).Fd();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = FreshHiddenName();
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      return name;
    }
  }
  Raise(err::kPathFileAccess);
}

// Unlinking a name needs no write permission on the file itself: `force`
// has nothing to clear here.
bool PosixPrimitives::Remove(core::FolderHandle& folder, const std::string& name, bool) {
  if (::unlinkat(FdOf(folder), name.c_str(), 0) == 0) return true;
  const int e = errno;
  if (e == ENOENT) return true;
  if (e == EISDIR) return false;
  RaiseErrno(e, "unlinkat", name);
}

void PosixPrimitives::RemoveFolder(core::FolderHandle& folder, const std::string& name) {
  if (::unlinkat(RequireFixed(folder).Fd(), name.c_str(), AT_REMOVEDIR) == 0) return;
  const int e = errno;
  if (e == ENOENT) return;
  // Something was put in it meanwhile, or it was swapped for what is no
  // folder: the walk does not go after it.
  if (e == ENOTEMPTY || e == EEXIST || e == ENOTDIR) {
    Raise(err::kPathFileAccess, Cause(e, "unlinkat", name));
  }
  RaiseErrno(e, "unlinkat", name, Missing::kFolder);
}

void PosixPrimitives::MakeChild(core::FolderHandle& folder, const std::string& name, bool forCopy) {
  RequireFixed(folder);
  RequireOwnPlace(folder);
  if (::mkdirat(FdOf(folder), name.c_str(), forCopy ? 0700 : 0777) == 0) return;
  RaiseErrno(errno, "mkdirat", name, Missing::kFolder);
}

// The folder that holds the new one is resolved as every folder an
// operation changes (host/posix/Resolve.h): a link on the way is followed only when
// the trust rule allows it. mkdirat never follows the last component, so a
// link there (dangling or not) is 58. The new folder goes only where no
// other user's folder is on the way and nobody may rename what its folder
// holds (RequirePlace, kOwnFixed); a folder there already that another user
// made first in a world-writable folder is 70, not 58, so that no caller
// takes it for one of its own.
//
// The folder the chain made last is one whose place was found good, and
// the chain holds it open (so that its identity cannot pass to another
// folder meanwhile). Where the new level's folder is still that very
// folder, the level is made in it without a walk up to the root again and
// without a look first (nothing is below a folder just made; a name put
// there since is 58 or 70 all the same). Nor is its own mode held against
// it where the caller's umask leaves it open to all (umask 0): its
// world-write bit is the caller's own choice, and refusing the next level
// would protect nothing that another user could not reach in the chain's
// levels once they are made. The path is still resolved: a level goes
// where its path says, and a folder that was moved, or that another user
// put at that path since, is not the one held and goes the whole way.
std::int32_t PosixPrimitives::TryMakeFolder(const std::string& full,
                                            core::MadeFolders& made) noexcept {
  if (full == "/") return err::kFileAlreadyExists;
  try {
    const std::string holderPath = posix::ParentOf(full);
    const std::string name(LastComponent(full));
    const bool belowMade = made.folder && made.full == holderPath;
    // Most levels the chain walk asks for are there already: a look (which
    // follows links, as FileExists does, and changes nothing) answers those
    // with 58 at the cost of one stat, as mkdir() would. (The look only
    // saves work; leaving it out is never wrong.)
    struct stat st;
    if (!belowMade && ::stat(full.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0) {
        // Only a look: nothing is made either way.
        struct stat above;
        if (::stat(holderPath.c_str(), &above) == 0 && IsAnotherUsersClaim(above, st.st_uid)) {
          return err::kPermissionDenied;
        }
      }
      return err::kFileAlreadyExists;
    }
    UniqueFd holder;
    if (!TryResolveFolder(AT_FDCWD, holderPath, Access::kEntries, holder)) {
      return err::kPathNotFound;
    }
    struct stat here;
    if (::fstat(holder.Get(), &here) != 0) return FailureNumber(errno, Missing::kFolder);
    const bool held = belowMade && Of(*made.folder).Stat().st_dev == here.st_dev &&
                      Of(*made.folder).Stat().st_ino == here.st_ino;
    if (!held) RequirePlace(holder.Get(), Place::kOwnFixed);
    made.folder.reset();
    made.full.clear();
    if (::mkdirat(holder.Get(), name.c_str(), 0777) != 0) {
      const int e = errno;
      if (e == EEXIST && ::fstatat(holder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(st.st_mode) && IsAnotherUsersClaim(here, st.st_uid)) {
        return err::kPermissionDenied;
      }
      return FailureNumber(e, Missing::kFolder);
    }
    // Held for the chain's next level: the folder just made, if it is
    // still the one there (in one openat2 where the kernel has it).
    UniqueFd fd;
    if (!OpenWithoutLinks(holder.Get(), name, kPathOnly | O_NOFOLLOW, fd) && errno == ENOSYS) {
      fd.Reset(::openat(holder.Get(), name.c_str(), kPathOnly | O_NOFOLLOW));
    }
    if (fd && ::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
      made.folder = std::make_unique<FdFolder>(std::move(fd), false, st);
      made.full = full;
    }
    return 0;
  } catch (...) {
    return CurrentFailure().Number();
  }
}

void PosixPrimitives::FinishFolder(core::FolderHandle& original, core::FolderHandle& copy,
                                   bool keepOwner) {
  const struct stat& st = RequireFixed(original).Stat();
  const int fd = RequireFixed(copy).Fd();
  mode_t mode = CopyMode(st, ::geteuid(), 0777);
  if (keepOwner && ::fchown(fd, st.st_uid, st.st_gid) == 0) mode = st.st_mode & 07777;
  if (::fchmod(fd, mode) != 0) RaiseErrno(errno, "fchmod", "");
  const timespec times[2] = {keepOwner ? st.st_atim : timespec{0, UTIME_OMIT}, st.st_mtim};
  if (::futimens(fd, times) != 0) RaiseErrno(errno, "futimens", "");
}

core::CopyOutcome PosixPrimitives::CopyFile(core::FolderHandle& from, const std::string& name,
                                            core::FolderHandle& to, const std::string& toName,
                                            const core::CopyRules& rules,
                                            core::CopiedFile& copied) {
  if (rules.throughLink) {
    // The component's CopyFile: CopyAt, with the place of the destination
    // checked once per folder.
    try {
      posix::CopyAt(FdOf(from), name, FdOf(to), toName, rules.overwrite, Of(to).Placed());
      return core::CopyOutcome::kCopied;
    } catch (const Failure& failure) {
      struct stat st;
      if (failure.Number() == err::kFileNotFound &&
          (::fstatat(FdOf(from), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))) {
        return core::CopyOutcome::kNoFile;
      }
      throw;
    }
  }
  RequireFixed(from);
  RequireFixed(to);
  RequireOwnPlace(to);
  struct stat source {};
  struct stat copy {};
  try {
    const bool whole = CopyTreeFileAt(FdOf(from), name, FdOf(to), toName, rules.overwrite,
                                      rules.keepOwner, rules.otherNamesToo, source, &copy);
    copied.source = StampOf(source);
    if (!whole) return core::CopyOutcome::kHasOtherNames;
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

bool PosixPrimitives::Link(core::FolderHandle& from, const std::string& name,
                           const core::FileStamp& expected, core::FolderHandle& to,
                           const std::string& toName, bool overwrite) {
  RequireFixed(from);
  RequireFixed(to);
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

bool PosixPrimitives::CopyLink(core::FolderHandle& from, const std::string& name,
                               core::FolderHandle& to, const std::string& toName, bool overwrite,
                               bool keepOwner, core::FileStamp& copied) {
  RequireFixed(from);
  RequireFixed(to);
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
  // Who owns a link decides whether it is followed (host/posix/Resolve.h): a copy of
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

// Across file systems: the file move of CopyMoveDelete.h, with the place
// of the destination checked once per folder. Otherwise one rename that
// never replaces.
bool PosixPrimitives::Move(core::FolderHandle& from, const std::string& name,
                           core::FolderHandle& to, const std::string& toName,
                           bool acrossFileSystems) {
  if (acrossFileSystems) {
    posix::MoveAt(FdOf(from), name, FdOf(to), toName, Of(to).Placed());
    return true;
  }
  RequireFixed(from);
  RequireFixed(to);
  RequireOwnPlace(to);
  return PlaceNoReplace(FdOf(from), name, FdOf(to), toName);
}

}  // namespace platform::posix
