#include "platform/posix/CopyMoveDelete.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Fd.h"
#include "platform/host/posix/Paths.h"
#include "platform/host/posix/Resolve.h"
#include "platform/host/posix/SharedFolder.h"
#include "platform/posix/Inspect.h"

namespace platform::posix {
namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 30;     // per copy_file_range/sendfile call
constexpr std::size_t kCopyBuffer = std::size_t{128} << 10;  // for the read/write way

bool IsUnsupported(int e) noexcept {
  return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EBADF;
}

// The names of a copy's two files, for the cause of a failure: the
// source's for a read of `in`, the destination's for a write to `out` and
// for an in-kernel copy (whose failures, a full disk above all, are the
// destination's as a rule).
struct CopyNames {
  const std::string& source;
  const std::string& destination;
};

// The ways of copying the rest of `in` to `out`, from the current positions
// of both. Each returns false, having copied nothing, where it does not
// apply, and also when it found nothing to copy, so that the next way makes
// sure (copy_file_range reports 0 bytes for some files of /proc).
// Runs one in-kernel copy call until it reports the end.
template <class CopyCall>
bool CopyInKernel(const char* call, const std::string& destination, CopyCall copy) {
  bool any = false;
  for (;;) {
    ssize_t n = copy();
    if (n > 0) {
      any = true;
      continue;
    }
    if (n == 0) return any;
    if (errno == EINTR) continue;
    if (!any && IsUnsupported(errno)) return false;
    RaiseErrno(errno, call, destination);
  }
}

bool CopyByCopyFileRange(int in, int out, const CopyNames& names) {
  return CopyInKernel("copy_file_range", names.destination,
                      [&] { return ::copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0); });
}

bool CopyBySendfile(int in, int out, const CopyNames& names) {
  return CopyInKernel("sendfile", names.destination,
                      [&] { return ::sendfile(out, in, nullptr, kCopyChunk); });
}

void CopyByReadWrite(int in, int out, const CopyNames& names) {
  std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
  for (;;) {
    ssize_t n = ::read(in, buffer.get(), kCopyBuffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, "read", names.source);
    }
    if (n == 0) return;
    WriteFully(out, buffer.get(), static_cast<std::size_t>(n), names.destination);
  }
}

void CopyRest(int in, int out, const CopyNames& names) {
  if (CopyByCopyFileRange(in, out, names)) return;
  if (CopyBySendfile(in, out, names)) return;
  CopyByReadWrite(in, out, names);
}

// Copies `length` bytes at `offset` of `in` to the same offset of `out`;
// stops early where `in` ends sooner (it shrank meanwhile).
void CopyRange(int in, int out, off_t offset, off_t length, const CopyNames& names) {
  off_t inPos = offset;
  off_t outPos = offset;
  off_t left = length;
  bool inKernel = true;
  std::unique_ptr<char[]> buffer;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(left, kCopyChunk));
    ssize_t n;
    if (inKernel) {
      n = ::copy_file_range(in, &inPos, out, &outPos, want, 0);
      if (n < 0 && errno != EINTR && IsUnsupported(errno)) {
        inKernel = false;
        continue;
      }
    } else {
      if (!buffer) buffer.reset(new char[kCopyBuffer]);
      n = ::pread(in, buffer.get(), std::min(want, kCopyBuffer), inPos);
      if (n > 0) {
        for (ssize_t done = 0; done < n;) {
          ssize_t w =
              ::pwrite(out, buffer.get() + done, static_cast<std::size_t>(n - done), outPos + done);
          if (w < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno, "pwrite", names.destination);
          }
          if (w == 0) Raise(err::kPathFileAccess, Cause(0, "pwrite", names.destination));
          done += w;
        }
        inPos += n;
        outPos += n;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (inKernel) RaiseErrno(errno, "copy_file_range", names.destination);
      RaiseErrno(errno, "pread", names.source);
    }
    if (n == 0) return;
    left -= n;
  }
}

// Copies a file that has holes (it holds fewer blocks than its size asks
// for) by its data ranges only, so that the copy keeps the holes; the size
// is set at the end with ftruncate. Leaves both positions at the end of
// what was copied and returns true; returns false, having copied nothing,
// where the file system cannot tell data from holes.
bool CopySparse(int in, int out, off_t size, const CopyNames& names) {
  off_t pos = 0;
  while (pos < size) {
    off_t data = ::lseek(in, pos, SEEK_DATA);
    if (data < 0) {
      int e = errno;
      if (e == ENXIO) break;  // only a hole is left
      if (pos == 0 && (e == EINVAL || e == EOPNOTSUPP)) return false;
      RaiseErrno(e, "lseek", names.source);
    }
    if (data >= size) break;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0) RaiseErrno(errno, "lseek", names.source);
    hole = std::min(hole, size);
    CopyRange(in, out, data, hole - data, names);
    pos = hole;
  }
  if (::ftruncate(out, size) != 0) RaiseErrno(errno, "ftruncate", names.destination);
  if (::lseek(in, size, SEEK_SET) < 0) RaiseErrno(errno, "lseek", names.source);
  if (::lseek(out, size, SEEK_SET) < 0) RaiseErrno(errno, "lseek", names.destination);
  return true;
}

// Copies `in` (a regular file of status `st`) to the new file `out`: a file
// with holes by its data ranges, then whatever lies past the size that
// fstat reported (files of /proc report 0 and hold more; a file may grow).
void CopyData(int in, int out, const struct stat& st, const CopyNames& names) {
  if (st.st_size > 0 && st.st_blocks * 512 < st.st_size) CopySparse(in, out, st.st_size, names);
  CopyRest(in, out, names);
}

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens the source `name` of `folder` for reading and reads its status into
// `st`. A link as the name is followed only as the trust rule allows (70
// otherwise; host/posix/Resolve.h), unless `noFollow`, when the name itself must be
// the file. What is not a regular file is 53, found on a descriptor that
// opens nothing (O_PATH), so a FIFO, a socket or a device is refused before
// anything could wait or act; only then is the file itself opened for
// reading, through that descriptor.
UniqueFd OpenSource(int folder, const std::string& name, bool noFollow, struct stat& st) {
  Entry entry = Entry::In(folder, name);
  if (!noFollow) FollowLinks(entry);
  UniqueFd path(::openat(entry.Folder(), entry.Name().c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW));
  if (!path) RaiseErrno(errno, "openat", entry.Name());
  if (::fstat(path.Get(), &st) != 0) RaiseErrno(errno, "fstat", entry.Name());
  if (!S_ISREG(st.st_mode)) Raise(err::kFileNotFound);
  RequireOwner(entry, st);
  constexpr int kRead = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd in(::open(ProcFdPath(path.Get()).c_str(), kRead));
  if (!in) {
    if (errno != ENOENT) RaiseErrno(errno, "open", ProcFdPath(path.Get()));
    // No /proc: the name is opened again and must still be the same file.
    in.Reset(::openat(entry.Folder(), entry.Name().c_str(), kRead | O_NOFOLLOW));
    if (!in) RaiseErrno(errno, "openat", entry.Name());
    struct stat again;
    if (::fstat(in.Get(), &again) != 0) RaiseErrno(errno, "fstat", entry.Name());
    if (again.st_dev != st.st_dev || again.st_ino != st.st_ino) Raise(err::kPathFileAccess);
  }
  return in;
}

std::atomic<bool> gNamedTemporaries{false};

// A fresh hidden name for a file of the component's own, `.zk-` and six
// random characters.
std::string FreshName() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>((t >> (8 * i)) ^ (::getpid() << i));
    }
  }
  std::string name = ".zk-";
  for (unsigned char b : bytes) name += kChars[b % (sizeof kChars - 1)];
  return name;
}

// The file a copy is written into, in the destination folder: unnamed
// (O_TMPFILE) until it is whole, then named in one call. Where the file
// system has no O_TMPFILE, a named temporary `.zk-XXXXXX` instead, removed
// when the object goes unless it took its final name.
class NewFile {
 public:
  explicit NewFile(int folder) : folder_(folder) {
    if (!gNamedTemporaries.load(std::memory_order_relaxed)) {
      int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        fd_.Reset(fd);
        return;
      }
      int e = errno;
      if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL)
        RaiseErrno(e, "openat", ".", Missing::kFolder);
    }
    int fd;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = FreshName();
      fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        fd_.Reset(fd);
        temp_ = std::move(name);
        return;
      }
      if (errno != EEXIST) RaiseErrno(errno, "openat", name, Missing::kFolder);
    }
    Raise(err::kPathFileAccess);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  }

  int Fd() const noexcept { return fd_.Get(); }

  // Gives the whole file the name `name`, which it never replaces (58 when
  // the name exists).
  void Name(const std::string& name) {
    if (temp_.empty()) {
      if (!LinkUnnamed(name)) Raise(err::kFileAlreadyExists);
      CloseNamed(name);
      return;
    }
    Close();
    if (!PlaceNoReplace(folder_, temp_, folder_, name)) Raise(err::kPathFileAccess);
    temp_.clear();
  }

  // Gives the whole file the name `name`, replacing a file of that name in
  // one rename.
  void NameOver(const std::string& name) {
    if (temp_.empty()) {
      if (LinkUnnamed(name)) {
        CloseNamed(name);
        return;
      }
      // The name exists: link under a fresh name, then rename over it.
      for (int attempt = 0; temp_.empty(); ++attempt) {
        if (attempt == 100) Raise(err::kPathFileAccess);
        std::string fresh = FreshName();
        if (LinkUnnamed(fresh)) temp_ = std::move(fresh);
      }
    }
    Close();
    if (::renameat(folder_, temp_.c_str(), folder_, name.c_str()) != 0) {
      RaiseErrno(errno, "renameat", name,
                 Missing::kFolder);  // the destructor removes the fresh name
    }
    temp_.clear();
  }

 private:
  // Links the unnamed file as `name`; false when the name exists.
  bool LinkUnnamed(const std::string& name) {
    // By the descriptor itself where the kernel lets this process (it needs
    // no path under /proc then); once refused, by /proc alone.
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
      if (::linkat(fd_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
      const int e = errno;
      if (e == EEXIST) return false;
      if (e != EPERM && e != ENOENT && e != EINVAL) RaiseErrno(e, "linkat", name, Missing::kFolder);
      byDescriptor.store(false, std::memory_order_relaxed);
    }
    if (::linkat(AT_FDCWD, ProcFdPath(fd_.Get()).c_str(), folder_, name.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    int e = errno;
    if (e == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
      // No /proc: the same link by the descriptor (needs CAP_DAC_READ_SEARCH).
      if (::linkat(fd_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
      e = errno;
    }
    if (e == EEXIST) return false;
    RaiseErrno(e, "linkat", name, Missing::kFolder);
  }

  // Closes the file after it got the name `name`; when close() reports a
  // write that failed late, the name goes again.
  void CloseNamed(const std::string& name) {
    struct stat mine;
    const bool known = ::fstat(fd_.Get(), &mine) == 0;
    if (fd_.Close() == 0) return;
    int e = errno;
    struct stat now;
    if (known && ::fstatat(folder_, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
      ::unlinkat(folder_, name.c_str(), 0);
    }
    RaiseErrno(e, "close", name);
  }

  // Closes the descriptor; an error that close() reports (a write that
  // failed late) is a failure of the copy.
  void Close() {
    if (fd_.Close() != 0) RaiseErrno(errno, "close", temp_);
  }

  int folder_;
  UniqueFd fd_;
  std::string temp_;  // the file's name while it has one that is not final
};

// Whether `name` of `folder` is there, as itself: a link is not followed,
// so a dangling one is there too. An entry that cannot be looked at counts
// as not there.
bool HasEntry(int folder, const std::string& name) {
  struct stat st;
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A rename or link (`call`) of `from` to `to` reported ENOENT: either `from`
// went away or the folder of `to` is missing.
[[noreturn]] void RaisePlaceMissing(int fromFolder, const std::string& from, const char* call,
                                    const std::string& to) {
  if (!HasEntry(fromFolder, from)) {
    if (fromFolder == AT_FDCWD) RaiseFileMissing(from, call);
    Raise(err::kFileNotFound, Cause(ENOENT, call, from));
  }
  Raise(err::kPathNotFound, Cause(ENOENT, call, to));
}

// Removes `source` after its move to `destination` is complete; when it
// cannot be removed, the new copy goes again, so that the move fails as a
// whole.
void RemoveMovedSource(int sourceFolder, const std::string& source, int destinationFolder,
                       const std::string& destination) {
  if (::unlinkat(sourceFolder, source.c_str(), 0) == 0) return;
  int e = errno;
  if (e == ENOENT) return;  // gone already: the destination is the one copy
  ::unlinkat(destinationFolder, destination.c_str(), 0);
  RaiseErrno(e, "unlinkat", source);
}

// The move of `source` (of status `st`, not followed) to another file
// system: a copy into an unnamed file of the destination folder that takes
// its name without replacing, then the source goes.
void MoveAcross(int sourceFolder, const std::string& source, const struct stat& st,
                int destinationFolder, const std::string& destination) {
  if (HasEntry(destinationFolder, destination)) Raise(err::kFileAlreadyExists);

  if (S_ISLNK(st.st_mode)) {
    // symlinkat() fails when the name exists, so it cannot replace either.
    const std::string target = ReadLinkAt(sourceFolder, source);
    if (::symlinkat(target.c_str(), destinationFolder, destination.c_str()) != 0) {
      RaiseErrno(errno, "symlinkat", destination, Missing::kFolder);
    }
    // The link keeps its owner: who owns a link decides whether it is
    // followed (host/posix/Resolve.h), so another user's link must not become the
    // mover's. Where the owner cannot be kept, the move is refused.
    if (::fchownat(destinationFolder, destination.c_str(), st.st_uid, st.st_gid,
                   AT_SYMLINK_NOFOLLOW) != 0 &&
        st.st_uid != ::geteuid()) {
      ::unlinkat(destinationFolder, destination.c_str(), 0);
      Raise(err::kPermissionDenied);
    }
    RemoveMovedSource(sourceFolder, source, destinationFolder, destination);
    return;
  }

  struct stat src;
  UniqueFd in = OpenSource(sourceFolder, source, true, src);
  NewFile out(destinationFolder);
  CopyData(in.Get(), out.Fd(), src, CopyNames{source, destination});
  // Owner and mode only once the bytes are all there (the file is the
  // mover's alone, 0600, until then).
  // Only a privileged mover can keep the owner; the file is then the
  // mover's, without the set-id bits and, as every copy for another owner,
  // without the write bits of group and others.
  const bool kept = ::fchown(out.Fd(), src.st_uid, src.st_gid) == 0;
  const mode_t mode = kept ? src.st_mode & 07777 : CopyMode(src, ::geteuid(), 0777);
  if (::fchmod(out.Fd(), mode) != 0) RaiseErrno(errno, "fchmod", destination);
  const timespec times[2] = {src.st_atim, src.st_mtim};
  if (::futimens(out.Fd(), times) != 0) RaiseErrno(errno, "futimens", destination);
  out.Name(destination);
  RemoveMovedSource(sourceFolder, source, destinationFolder, destination);
}

// The status of `name` in `folder` without following a link; a missing
// name is 53 (the folder itself is held open, so it exists).
struct stat EntryStatus(int folder, const std::string& name) {
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    RaiseErrno(errno, "fstatat", name);
  }
  return st;
}

// Whether `st` (not followed) is a file or a link that leads to one.
bool IsFileOrLinkToFile(int folder, const std::string& name, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  struct stat target;
  return ::fstatat(folder, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode);
}

// Fails with 70 where `name` of `folder` (of status `folderStatus`) is an
// entry that another user made first in a world-writable folder: a copy
// does not replace it, as if it were the caller's own.
void RefuseAnotherUsersEntry(const struct stat& folderStatus, int folder, const std::string& name) {
  if (!IsWorldWritable(folderStatus)) return;
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      IsAnotherUsersClaim(folderStatus, st.st_uid)) {
    Raise(err::kPermissionDenied);
  }
}

}  // namespace

mode_t CopyMode(const struct stat& src, uid_t owner, mode_t bits) noexcept {
  mode_t mode = src.st_mode & bits;
  if (owner != src.st_uid) mode &= static_cast<mode_t>(~(S_IWGRP | S_IWOTH));
  return mode;
}

void UseNamedTemporariesForTesting(bool on) noexcept { gNamedTemporaries.store(on); }

void WriteFully(int fd, const char* data, std::size_t size, std::string_view path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, "write", path);
    }
    if (n == 0) Raise(err::kPathFileAccess, Cause(0, "write", path));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void CopyAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination, bool overwrite, CheckedPlace& placed) {
  struct stat src;
  UniqueFd in = OpenSource(sourceFolder, source, false, src);

  // A new file goes only where no other user's folder is on the way and
  // nobody can rename what its folder holds.
  const struct stat& folder = RequirePlaceOnce(destinationFolder, Place::kOwnFixed, placed);
  RefuseAnotherUsersEntry(folder, destinationFolder, destination);
  struct stat dst;
  if (::fstatat(destinationFolder, destination.c_str(), &dst, 0) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) Raise(err::kPermissionDenied);
    if (S_ISDIR(dst.st_mode) || !overwrite) Raise(err::kFileAlreadyExists);
    if ((dst.st_mode & S_IWUSR) == 0) Raise(err::kPermissionDenied);
  } else if (int e = errno; e != ENOENT) {
    RaiseErrno(e, "fstatat", destination, Missing::kFolder);
  }

  NewFile out(destinationFolder);
  CopyData(in.Get(), out.Fd(), src, CopyNames{source, destination});
  // The source's mode only once the copy is whole: until then it is the
  // copier's alone (0600), also where it has a name (no O_TMPFILE).
  if (::fchmod(out.Fd(), CopyMode(src, ::geteuid(), 0777)) != 0) {
    RaiseErrno(errno, "fchmod", destination);
  }
  const timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
  if (::futimens(out.Fd(), times) != 0) RaiseErrno(errno, "futimens", destination);
  if (overwrite) {
    out.NameOver(destination);
  } else {
    out.Name(destination);
  }
}

void MoveAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination, CheckedPlace& placed) {
  const struct stat st = EntryStatus(sourceFolder, source);
  if (!IsFileOrLinkToFile(sourceFolder, source, st)) Raise(err::kFileNotFound);
  RequirePlaceOnce(destinationFolder, Place::kOwnFixed, placed);
  if (PlaceNoReplace(sourceFolder, source, destinationFolder, destination)) return;
  MoveAcross(sourceFolder, source, st, destinationFolder, destination);
}

bool PlaceNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  switch (int e = errno) {
    case EXDEV:
      return false;
    case EINVAL:  // the file system does not offer RENAME_NOREPLACE
    case ENOSYS:
    case EOPNOTSUPP:
      return LinkThenUnlink(fromFolder, from, toFolder, to);
    case ENOENT:
      RaisePlaceMissing(fromFolder, from, "renameat2", to);
    default:
      RaiseErrno(e, "renameat2", to, Missing::kFolder);
  }
}

bool LinkThenUnlink(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
    if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
      int e = errno;
      if (e != ENOENT) {
        ::unlinkat(toFolder, to.c_str(), 0);
        RaiseErrno(e, "unlinkat", from);
      }
    }
    return true;
  }
  int e = errno;
  if (e == EXDEV) return false;
  if (e == ENOENT) RaisePlaceMissing(fromFolder, from, "linkat", to);
  if (e != EPERM && e != EOPNOTSUPP && e != EMLINK) RaiseErrno(e, "linkat", to, Missing::kFolder);

  // No hard link can be made here: the last resort looks before it renames.
  if (HasEntry(toFolder, to)) Raise(err::kFileAlreadyExists);
  if (::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) != 0) {
    e = errno;
    if (e == EXDEV) return false;
    if (e == ENOENT) RaisePlaceMissing(fromFolder, from, "renameat", to);
    RaiseErrno(e, "renameat", to, Missing::kFolder);
  }
  return true;
}

// The copy of a file of a tree: the source is never reached through a
// link, and a move keeps who made what.
bool CopyTreeFileAt(int sourceFolder, const std::string& source, int destinationFolder,
                    const std::string& destination, bool overwrite, bool keepOwner,
                    bool otherNamesToo, struct stat& src, struct stat* copy) {
  UniqueFd in = OpenSource(sourceFolder, source, true, src);
  if (src.st_nlink > 1 && !otherNamesToo) return false;

  // Without `overwrite` the name is not looked at first: the link that
  // names the copy refuses an existing entry (58).
  if (overwrite) {
    struct stat dst;
    if (::fstatat(destinationFolder, destination.c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0) {
      if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) Raise(err::kPermissionDenied);
      if (S_ISDIR(dst.st_mode)) Raise(err::kFileAlreadyExists);
      if (S_ISREG(dst.st_mode) && (dst.st_mode & S_IWUSR) == 0) Raise(err::kPermissionDenied);
      if (dst.st_uid != ::geteuid() && dst.st_uid != 0) {
        // Another user's file in a world-writable folder of the tree is
        // not replaced as if it were the copier's.
        struct stat folder;
        if (::fstat(destinationFolder, &folder) != 0) RaiseErrno(errno, "fstat", "");
        if (IsAnotherUsersClaim(folder, dst.st_uid)) Raise(err::kPermissionDenied);
      }
    } else if (int e = errno; e != ENOENT) {
      RaiseErrno(e, "fstatat", destination, Missing::kFolder);
    }
  }

  NewFile out(destinationFolder);
  CopyData(in.Get(), out.Fd(), src, CopyNames{source, destination});
  // Owner and mode only once the copy is whole (it is the copier's alone,
  // 0600, until then).
  mode_t mode = CopyMode(src, ::geteuid(), 0777);
  if (keepOwner) {
    // Only a privileged mover can keep the owner; the file is then the mover's.
    if (::fchown(out.Fd(), src.st_uid, src.st_gid) == 0) mode = src.st_mode & 07777;
  }
  if (::fchmod(out.Fd(), mode) != 0) RaiseErrno(errno, "fchmod", destination);
  const timespec times[2] = {keepOwner ? src.st_atim : timespec{0, UTIME_OMIT}, src.st_mtim};
  if (::futimens(out.Fd(), times) != 0) RaiseErrno(errno, "futimens", destination);
  if (copy && src.st_nlink > 1 && ::fstat(out.Fd(), copy) != 0) {
    RaiseErrno(errno, "fstat", destination);
  }
  if (overwrite) {
    out.NameOver(destination);
  } else {
    out.Name(destination);
  }
  return true;
}

std::string FreshHiddenName() { return FreshName(); }

}  // namespace platform::posix
