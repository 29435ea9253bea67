#include "platform/posix/NativeFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/core/Component.h"
#include "platform/core/Primitives.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/Errno.h"
#include "platform/posix/Fd.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/NativeAttributes.h"
#include "platform/posix/NativeDrives.h"
#include "platform/posix/NativeTextStream.h"
#include "platform/posix/Paths.h"
#include "platform/posix/PosixTrees.h"
#include "platform/posix/Resolve.h"
#include "platform/posix/SharedFolder.h"
#include "platform/posix/SpecialFolders.h"
#include "platform/posix/StandardChannel.h"

namespace platform::posix {
namespace {

core::Kind ToCore(Kind kind) noexcept {
  switch (kind) {
    case Kind::kFile:
      return core::Kind::kFile;
    case Kind::kFolder:
      return core::Kind::kFolder;
    case Kind::kOther:
      return core::Kind::kOther;
    case Kind::kMissing:
      break;
  }
  return core::Kind::kMissing;
}

Kind FromCore(core::Kind kind) noexcept {
  switch (kind) {
    case core::Kind::kFile:
      return Kind::kFile;
    case core::Kind::kFolder:
      return Kind::kFolder;
    case core::Kind::kOther:
      return Kind::kOther;
    case core::Kind::kMissing:
      break;
  }
  return Kind::kMissing;
}

// A folder opened once: its descriptor, and its place once an operation
// that makes entries in it found it good (a wildcard's copies and moves
// into it walk up to the root once, not once per file).
class FdFolder final : public core::OpenFolder {
 public:
  explicit FdFolder(UniqueFd fd) noexcept : fd_(std::move(fd)) {}
  int Fd() const noexcept { return fd_.Get(); }
  CheckedPlace& Placed() noexcept { return placed_; }

 private:
  UniqueFd fd_;
  CheckedPlace placed_;
};

FdFolder& Of(core::OpenFolder& folder) noexcept { return static_cast<FdFolder&>(folder); }
int FdOf(core::OpenFolder& folder) noexcept { return Of(folder).Fd(); }

std::unique_ptr<core::OpenFolder> Hold(UniqueFd fd) {
  return std::make_unique<FdFolder>(std::move(fd));
}

// The POSIX primitives: descriptors, the resolver of Resolve.h for every
// path an operation changes or copies from, errno mapped by Errno.h.
class PosixPrimitives final : public core::Primitives {
 public:
  PathSyntax Syntax() const noexcept override { return PathSyntax::Posix; }

  std::int32_t Locate(std::string_view text, core::Location& out) noexcept override {
    return TryNormalise(text, out);
  }
  std::string ParentOf(const std::string& full) override { return posix::ParentOf(full); }
  bool IsRoot(const std::string& full) noexcept override { return full == "/"; }

  core::Kind Probe(const std::string& full) override { return ToCore(posix::Probe(full)); }
  bool StatusOf(const std::string& full, core::Status& status) override {
    Status s;
    if (!posix::StatusOf(full, s)) return false;
    status.kind = ToCore(s.kind);
    status.size = s.size;
    status.created = s.created;
    status.modified = s.modified;
    return true;
  }
  [[noreturn]] void RaiseMissing(const std::string& full, core::Kind wanted) override {
    // The cause is what the system says of the path now.
    struct stat st;
    const int e = ::stat(full.c_str(), &st) != 0 ? errno : 0;
    if (wanted == core::Kind::kFile) RaiseFileMissing(full, "stat", e);
    Raise(err::kPathNotFound, Cause(e, "stat", full));
  }
  std::string StoredName(const std::string& full) override {
    return std::string(LastComponent(full));
  }
  // No short names on POSIX.
  std::string ShortPathOf(const std::string& full) override { return full; }

  // The temporary folder; no Windows or system folder, no file versions.
  core::SpecialPrimitives* Special() noexcept override { return &SpecialFolders(); }

  std::unique_ptr<core::OpenFolder> Open(const std::string& full, core::Access access) override {
    if (access == core::Access::kRead) {
      // A reader's folder: links followed as any reader follows them.
      const int fd = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) RaiseErrno(errno, "open", full, Missing::kFolder);
      return Hold(UniqueFd(fd));
    }
    return Hold(OpenFolderOnce(full, access == core::Access::kList ? Access::kList
                                                                   : Access::kEntries));
  }
  std::unique_ptr<core::OpenFolder> TryOpenChild(core::OpenFolder& holder,
                                                 const std::string& name) override {
    UniqueFd fd;
    if (!TryOpenSubfolder(FdOf(holder), name, Access::kEntries, fd)) return nullptr;
    return Hold(std::move(fd));
  }
  std::vector<std::string> List(core::OpenFolder& folder, core::Kind kind,
                                std::string_view pattern) override {
    return ListFolderAt(FdOf(folder), FromCore(kind), pattern);
  }
  core::Kind KindAt(core::OpenFolder& folder, const std::string& name) override {
    struct stat st;
    if (::fstatat(FdOf(folder), name.c_str(), &st, 0) != 0) {
      const int e = errno;
      if (e == ENOENT) return core::Kind::kMissing;
      RaiseErrno(e, "fstatat", name);
    }
    if (S_ISREG(st.st_mode)) return core::Kind::kFile;
    return S_ISDIR(st.st_mode) ? core::Kind::kFolder : core::Kind::kOther;
  }
  // A regular file without write permission for its owner; a link goes
  // as a link, whatever its target's mode.
  bool ReadOnlyAt(core::OpenFolder& folder, const std::string& name) override {
    struct stat st;
    if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      RaiseErrno(errno, "fstatat", name);
    }
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
  }

  bool ReadTree(core::OpenFolder& folder, std::vector<core::TreeEntry>& entries) override {
    ReadTreeAt(FdOf(folder), entries);
    return true;  // a descriptor's folder cannot go away
  }
  std::unique_ptr<core::OpenFolder> OpenTreeChild(core::OpenFolder& holder,
                                                  const std::string& name) override {
    UniqueFd fd;
    if (!OpenTreeChildAt(FdOf(holder), name, fd)) return nullptr;
    return Hold(std::move(fd));
  }

  void CopyAt(core::OpenFolder& from, const std::string& name, core::OpenFolder& to,
              const std::string& toName, bool overwrite) override {
    posix::CopyAt(FdOf(from), name, FdOf(to), toName, overwrite, Of(to).Placed());
  }
  void MoveAt(core::OpenFolder& from, const std::string& name, core::OpenFolder& to,
              const std::string& toName) override {
    posix::MoveAt(FdOf(from), name, FdOf(to), toName, Of(to).Placed());
  }
  void DeleteAt(core::OpenFolder& folder, const std::string& name, bool force) override {
    posix::DeleteAt(FdOf(folder), name, force);
  }
  // The listing took files and links to files only; unlinking a name needs
  // no write permission on the file itself.
  void DeleteListedAt(core::OpenFolder& folder, const std::string& name, bool) override {
    Unlink(FdOf(folder), name);
  }
  std::int32_t MakeFolder(const std::string& full) noexcept override;
  std::unique_ptr<core::ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                              bool create) override {
    return OpenTextChannel(full, ioMode, create);
  }
  std::unique_ptr<core::ByteChannel> StandardStream(std::int32_t which) override {
    return StandardChannel(which);
  }

  // Attributes (NativeAttributes.h).
  core::AttributePrimitives* Attributes() override { return &TheNativeAttributes(); }

  // The mounted file systems (NativeDrives.h).
  core::DrivePrimitives* Drives() override { return drives_.get(); }

  // Folders as trees: descriptors all the way down (PosixTrees.h).
  core::TreePrimitives* Trees() override { return &trees_; }

 private:
  std::unique_ptr<core::DrivePrimitives> drives_ = MakeNativeDrives();
  PosixTrees trees_;
};

// The folder that holds the new one is resolved as every folder an
// operation changes (Resolve.h): a link on the way is followed only when
// the trust rule allows it. mkdirat never follows the last component, so a
// link there (dangling or not) is 58. The new folder goes only where no
// other user's folder is on the way and nobody may rename what its folder
// holds (RequirePlace, kOwnFixed); a folder there already that another user
// made first in a world-writable folder is 70, not 58, so that no caller
// takes it for one of its own.
std::int32_t PosixPrimitives::MakeFolder(const std::string& full) noexcept {
  if (full == "/") return err::kFileAlreadyExists;
  // Most levels the chain walk asks for are there already: a look (which
  // follows links, as FileExists does, and changes nothing) answers those
  // with 58 at the cost of one stat, as mkdir() would. Below a level this
  // thread has just made, nothing is there yet: no look. (The look only
  // saves work; leaving it out is never wrong.)
  // The folder this thread made last is also one whose place was found
  // good: while it is still the caller's, the next level of a chain is made
  // in it without a walk up to the root again. Nor is its own mode held
  // against it where the caller's umask leaves it open to all (umask 0):
  // it only has to lie, by "..", in the very folder whose place was found
  // good when it was made. Its world-write bit is the caller's own choice,
  // and refusing the next level would protect nothing that another user
  // could not reach in the chain's levels once they are made. A folder
  // another user put at that path since is its, and goes the whole way.
  thread_local std::string lastMade;
  thread_local dev_t lastHolderDevice = 0;
  thread_local ino_t lastHolderInode = 0;
  try {
    const std::string holderPath = posix::ParentOf(full);
    struct stat st;
    if (holderPath != lastMade && ::stat(full.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0) {
        // Only a look: nothing is made either way.
        struct stat holder;
        if (::stat(holderPath.c_str(), &holder) == 0 && IsAnotherUsersClaim(holder, st.st_uid)) {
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
    bool placed = holderPath == lastMade && here.st_uid == ::geteuid();
    if (placed && AnyoneRenamesIn(here)) {
      UniqueFd up(::openat(holder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat above;
      placed = up && ::fstat(up.Get(), &above) == 0 && above.st_dev == lastHolderDevice &&
               above.st_ino == lastHolderInode;
    }
    if (!placed) RequirePlace(holder.Get(), Place::kOwnFixed);
    if (::mkdirat(holder.Get(), std::string(LastComponent(full)).c_str(), 0777) == 0) {
      lastMade = full;
      lastHolderDevice = here.st_dev;
      lastHolderInode = here.st_ino;
      return 0;
    }
    return FailureNumber(errno, Missing::kFolder);
  } catch (...) {
    return CurrentFailure().Number();
  }
}

}  // namespace

Ref<FileSystem> MakeFileSystem() {
  return core::MakeComponent(std::make_shared<PosixPrimitives>());
}

}  // namespace platform::posix
