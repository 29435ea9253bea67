#include "platform/native/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Failure.h"
#include "platform/native/Errno.h"
#include "platform/native/Fd.h"
#include "platform/native/Paths.h"

namespace platform::native {
namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 30;     // per copy_file_range/sendfile call
constexpr std::size_t kCopyBuffer = std::size_t{128} << 10;  // for the read/write way

Kind KindOf(mode_t mode) noexcept {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kFolder;
  return Kind::kOther;
}

bool IsDots(const char* name) noexcept {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

DateTime ToDateTime(std::int64_t sec, std::int64_t nsec) {
  using namespace std::chrono;
  return DateTime(duration_cast<system_clock::duration>(seconds(sec) + nanoseconds(nsec)));
}

// An open folder stream; owns its descriptor.
class Dir {
 public:
  explicit Dir(UniqueFd fd) {
    dir_ = ::fdopendir(fd.Get());
    if (dir_ == nullptr) RaiseErrno(errno);
    fd.Release();
  }
  Dir(Dir&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
  Dir& operator=(Dir&&) = delete;
  ~Dir() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  int Fd() const noexcept { return ::dirfd(dir_); }
  DIR* Stream() const noexcept { return dir_; }

  // The next entry other than "." and "..", or nullptr at the end.
  const dirent* Next() {
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) RaiseErrno(errno);
        return nullptr;
      }
      if (!IsDots(entry->d_name)) return entry;
    }
  }

 private:
  DIR* dir_ = nullptr;
};

// Opens the folder `abs` for reading its entries; a missing folder is 76.
UniqueFd OpenFolder(const std::string& abs) {
  int fd = ::open(abs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseErrno(errno, Missing::kFolder);
  return UniqueFd(fd);
}

bool IsUnsupported(int e) noexcept {
  return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EBADF;
}

// The ways of copying the rest of `in` to `out`, from the current positions
// of both. Each returns false, having copied nothing, where it does not
// apply, and also when it found nothing to copy, so that the next way makes
// sure (copy_file_range reports 0 bytes for some files of /proc).
// Runs one in-kernel copy call until it reports the end.
template <class CopyCall>
bool CopyInKernel(CopyCall copy) {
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
    RaiseErrno(errno);
  }
}

bool CopyByCopyFileRange(int in, int out) {
  return CopyInKernel([&] { return ::copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0); });
}

bool CopyBySendfile(int in, int out) {
  return CopyInKernel([&] { return ::sendfile(out, in, nullptr, kCopyChunk); });
}

void CopyByReadWrite(int in, int out) {
  std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
  for (;;) {
    ssize_t n = ::read(in, buffer.get(), kCopyBuffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno);
    }
    if (n == 0) return;
    WriteFully(out, buffer.get(), static_cast<std::size_t>(n));
  }
}

void CopyRest(int in, int out) {
  if (CopyByCopyFileRange(in, out)) return;
  if (CopyBySendfile(in, out)) return;
  CopyByReadWrite(in, out);
}

// Copies `length` bytes at `offset` of `in` to the same offset of `out`;
// stops early where `in` ends sooner (it shrank meanwhile).
void CopyRange(int in, int out, off_t offset, off_t length) {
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
            RaiseErrno(errno);
          }
          if (w == 0) Raise(err::kPathFileAccess);
          done += w;
        }
        inPos += n;
        outPos += n;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno);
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
bool CopySparse(int in, int out, off_t size) {
  off_t pos = 0;
  while (pos < size) {
    off_t data = ::lseek(in, pos, SEEK_DATA);
    if (data < 0) {
      int e = errno;
      if (e == ENXIO) break;  // only a hole is left
      if (pos == 0 && (e == EINVAL || e == EOPNOTSUPP)) return false;
      RaiseErrno(e);
    }
    if (data >= size) break;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0) RaiseErrno(errno);
    hole = std::min(hole, size);
    CopyRange(in, out, data, hole - data);
    pos = hole;
  }
  if (::ftruncate(out, size) != 0) RaiseErrno(errno);
  if (::lseek(in, size, SEEK_SET) < 0 || ::lseek(out, size, SEEK_SET) < 0) RaiseErrno(errno);
  return true;
}

// Copies `in` (a regular file of status `st`) to the new file `out`: a file
// with holes by its data ranges, then whatever lies past the size that
// fstat reported (files of /proc report 0 and hold more; a file may grow).
void CopyData(int in, int out, const struct stat& st) {
  if (st.st_size > 0 && st.st_blocks * 512 < st.st_size) CopySparse(in, out, st.st_size);
  CopyRest(in, out);
}

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens the source `name` of `folder` for reading and reads its status into
// `st`. What is not a regular file (after following a link, unless
// `noFollow`) is 53, found on a descriptor that opens nothing (O_PATH), so a
// FIFO, a socket or a device is refused before anything could wait or act;
// only then is the file itself opened for reading, through that
// descriptor.
UniqueFd OpenSource(int folder, const std::string& name, bool noFollow, struct stat& st) {
  const int follow = noFollow ? O_NOFOLLOW : 0;
  UniqueFd path(::openat(folder, name.c_str(), O_PATH | O_CLOEXEC | follow));
  if (!path) RaiseErrno(errno);
  if (::fstat(path.Get(), &st) != 0) RaiseErrno(errno);
  if (!S_ISREG(st.st_mode)) Raise(err::kFileNotFound);
  constexpr int kRead = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd in(::open(ProcFdPath(path.Get()).c_str(), kRead));
  if (!in) {
    if (errno != ENOENT) RaiseErrno(errno);
    // No /proc: the name is opened again and must still be the same file.
    in.Reset(::openat(folder, name.c_str(), kRead | follow));
    if (!in) RaiseErrno(errno);
    struct stat again;
    if (::fstat(in.Get(), &again) != 0) RaiseErrno(errno);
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
      if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL) RaiseErrno(e, Missing::kFolder);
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
      if (errno != EEXIST) RaiseErrno(errno, Missing::kFolder);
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
      RaiseErrno(errno, Missing::kFolder);  // the destructor removes the fresh name
    }
    temp_.clear();
  }

 private:
  // Links the unnamed file as `name`; false when the name exists.
  bool LinkUnnamed(const std::string& name) {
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
    RaiseErrno(e, Missing::kFolder);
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
    RaiseErrno(e);
  }

  // Closes the descriptor; an error that close() reports (a write that
  // failed late) is a failure of the copy.
  void Close() {
    if (fd_.Close() != 0) RaiseErrno(errno);
  }

  int folder_;
  UniqueFd fd_;
  std::string temp_;  // the file's name while it has one that is not final
};

// A rename or link of `from` to `to` reported ENOENT: either `from` went
// away or the folder of `to` is missing.
[[noreturn]] void RaisePlaceMissing(int fromFolder, const std::string& from) {
  struct stat st;
  if (::fstatat(fromFolder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (fromFolder == AT_FDCWD) RaiseFileMissing(from);
    Raise(err::kFileNotFound);
  }
  Raise(err::kPathNotFound);
}

std::string ReadLinkAt(int folder, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n < 0) RaiseErrno(errno);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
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
  RaiseErrno(e);
}

// The move of `source` (of status `st`, not followed) to another file
// system: a copy into an unnamed file of the destination folder that takes
// its name without replacing, then the source goes.
void MoveAcross(int sourceFolder, const std::string& source, const struct stat& st,
                int destinationFolder, const std::string& destination) {
  struct stat existing;
  if (::fstatat(destinationFolder, destination.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    Raise(err::kFileAlreadyExists);
  }

  if (S_ISLNK(st.st_mode)) {
    // symlinkat() fails when the name exists, so it cannot replace either.
    const std::string target = ReadLinkAt(sourceFolder, source);
    if (::symlinkat(target.c_str(), destinationFolder, destination.c_str()) != 0) {
      RaiseErrno(errno, Missing::kFolder);
    }
    RemoveMovedSource(sourceFolder, source, destinationFolder, destination);
    return;
  }

  struct stat src;
  UniqueFd in = OpenSource(sourceFolder, source, true, src);
  NewFile out(destinationFolder);
  if (::fchown(out.Fd(), src.st_uid, src.st_gid) != 0) {
    // Only a privileged mover can keep the owner; the file is then the mover's.
  }
  if (::fchmod(out.Fd(), src.st_mode & 07777) != 0) RaiseErrno(errno);
  CopyData(in.Get(), out.Fd(), src);
  const timespec times[2] = {src.st_atim, src.st_mtim};
  if (::futimens(out.Fd(), times) != 0) RaiseErrno(errno);
  out.Name(destination);
  RemoveMovedSource(sourceFolder, source, destinationFolder, destination);
}

// The status of `name` in `folder` without following a link; a missing
// name is 53 (the folder itself is held open, so it exists).
struct stat EntryStatus(int folder, const std::string& name) {
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) RaiseErrno(errno);
  return st;
}

// Whether `st` (not followed) is a file or a link that leads to one.
bool IsFileOrLinkToFile(int folder, const std::string& name, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  struct stat target;
  return ::fstatat(folder, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode);
}

}  // namespace

void UseNamedTemporariesForTesting(bool on) noexcept { gNamedTemporaries.store(on); }

void WriteFully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno);
    }
    if (n == 0) Raise(err::kPathFileAccess);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

Kind Probe(const std::string& abs) {
  struct stat st;
  if (::stat(abs.c_str(), &st) == 0) return KindOf(st.st_mode);
  int e = errno;
  if (e == ENOENT || e == ENOTDIR) return Kind::kMissing;
  RaiseErrno(e);
}

DateTime CreationTime(const TimeStamp* birth, TimeStamp changed, TimeStamp modified) {
  // Some file systems report a birth time of exactly 0 for files they have
  // no birth time of: that is no birth time, not 1 January 1970.
  if (birth != nullptr && (birth->sec != 0 || birth->nsec != 0)) {
    return ToDateTime(birth->sec, birth->nsec);
  }
  return std::min(ToDateTime(changed.sec, changed.nsec), ToDateTime(modified.sec, modified.nsec));
}

bool StatusOf(const std::string& abs, Status& status) {
  struct statx sx;
  constexpr unsigned kMask =
      STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
  if (::statx(AT_FDCWD, abs.c_str(), AT_STATX_SYNC_AS_STAT, kMask, &sx) == 0) {
    status.kind = KindOf(sx.stx_mode);
    status.size = static_cast<std::int64_t>(sx.stx_size);
    status.modified = ToDateTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    const auto stamp = [](const statx_timestamp& t) { return TimeStamp{t.tv_sec, t.tv_nsec}; };
    const TimeStamp birth = stamp(sx.stx_btime);
    status.created = CreationTime((sx.stx_mask & STATX_BTIME) ? &birth : nullptr,
                                  stamp(sx.stx_ctime), stamp(sx.stx_mtime));
    return true;
  }
  int e = errno;
  if (e == ENOENT || e == ENOTDIR) return false;
  if (e != ENOSYS && e != EPERM) RaiseErrno(e);

  // No statx (an old kernel, or a sandbox that refuses it): no birth time.
  struct stat st;
  if (::stat(abs.c_str(), &st) != 0) {
    e = errno;
    if (e == ENOENT || e == ENOTDIR) return false;
    RaiseErrno(e);
  }
  status.kind = KindOf(st.st_mode);
  status.size = static_cast<std::int64_t>(st.st_size);
  status.modified = ToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  status.created = CreationTime(nullptr, {st.st_ctim.tv_sec, st.st_ctim.tv_nsec},
                                {st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
  return true;
}

std::vector<std::string> ListFolder(const std::string& abs, Kind kind, std::string_view pattern) {
  UniqueFd folder = OpenFolder(abs);
  return ListFolderAt(folder.Get(), kind, pattern);
}

std::vector<std::string> ListFolderAt(int folderFd, Kind kind, std::string_view pattern) {
  // The stream reads through a second descriptor of the same open folder,
  // so the caller's descriptor outlives it.
  int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) RaiseErrno(errno);
  Dir dir{UniqueFd(copy)};
  ::rewinddir(dir.Stream());
  std::vector<std::string> names;
  while (const dirent* entry = dir.Next()) {
    const char* name = entry->d_name;
    if (!pattern.empty() && !MatchesWildcard(pattern, name)) continue;
    Kind found;
    if (entry->d_type == DT_REG) {
      found = Kind::kFile;
    } else if (entry->d_type == DT_DIR) {
      found = Kind::kFolder;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(folderFd, name, &st, 0) != 0) continue;  // dangling, or gone
      found = KindOf(st.st_mode);
    } else {
      continue;
    }
    if (found == kind) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());  // char_traits<char> compares as unsigned bytes
  return names;
}

std::int64_t TreeSize(const std::string& abs) {
  // One open folder per level below the top, no path strings: every entry
  // is looked at relative to the descriptor of its folder.
  std::vector<Dir> stack;
  stack.emplace_back(OpenFolder(abs));
  std::int64_t total = 0;
  while (!stack.empty()) {
    const dirent* entry = stack.back().Next();
    if (entry == nullptr) {
      stack.pop_back();
      continue;
    }
    const int folderFd = stack.back().Fd();
    const char* name = entry->d_name;
    unsigned char type = entry->d_type;
    if (type == DT_REG || type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        RaiseErrno(errno);
      }
      if (S_ISREG(st.st_mode)) total += st.st_size;
      if (!S_ISDIR(st.st_mode)) continue;
      type = DT_DIR;
    }
    if (type != DT_DIR) continue;
    int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      int e = errno;
      if (e == ENOENT || e == ENOTDIR || e == ELOOP) continue;  // replaced during the walk
      RaiseErrno(e);
    }
    stack.emplace_back(UniqueFd(fd));
  }
  return total;
}

bool TryOpenSubfolder(int holder, const std::string& name, Access access, UniqueFd& folder) {
  const int kFolder = (access == Access::kList ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
  struct stat st;
  int fd = ::openat(holder, name.c_str(), kFolder | O_NOFOLLOW);
  if (fd >= 0) {
    UniqueFd opened(fd);
    if (::fstat(fd, &st) != 0) RaiseErrno(errno);
    if (S_ISDIR(st.st_mode)) {
      folder = std::move(opened);
      return true;
    }
  } else {
    int e = errno;
    if (e == ENOENT) return false;
    if (e != ENOTDIR && e != ELOOP) RaiseErrno(e, Missing::kFolder);
  }

  // Not a folder, or a symbolic link: look at the link itself, through a
  // descriptor of it, so that what is checked is what is followed.
  UniqueFd link(::openat(holder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!link) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return false;
    RaiseErrno(e, Missing::kFolder);
  }
  struct stat holderStatus;
  if (::fstat(link.Get(), &st) != 0 || ::fstat(holder, &holderStatus) != 0) RaiseErrno(errno);
  if (!S_ISLNK(st.st_mode)) return false;  // a file, or what else is not a folder
  if (st.st_uid != ::geteuid() && st.st_uid != holderStatus.st_uid) {
    Raise(err::kPermissionDenied);  // a link planted by another user
  }
  const std::string target = ReadLinkAt(link.Get(), "");
  fd = ::openat(holder, target.c_str(), kFolder);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return false;
    RaiseErrno(e, Missing::kFolder);
  }
  folder.Reset(fd);
  return true;
}

bool TryOpenFolderOnce(const std::string& abs, Access access, UniqueFd& folder) {
  if (abs == "/") {
    folder.Reset(
        ::open("/", (access == Access::kList ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC));
    if (!folder) RaiseErrno(errno, Missing::kFolder);
    return true;
  }
  const std::string holderPath = ParentOf(abs);
  UniqueFd holder(::open(holderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!holder) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return false;
    RaiseErrno(e, Missing::kFolder);
  }
  return TryOpenSubfolder(holder.Get(), std::string(LastComponent(abs)), access, folder);
}

UniqueFd OpenFolderOnce(const std::string& abs, Access access) {
  UniqueFd folder;
  if (!TryOpenFolderOnce(abs, access, folder)) Raise(err::kPathNotFound);
  return folder;
}

void CopyAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination, bool overwrite) {
  struct stat src;
  UniqueFd in = OpenSource(sourceFolder, source, false, src);

  struct stat dst;
  if (::fstatat(destinationFolder, destination.c_str(), &dst, 0) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) Raise(err::kPermissionDenied);
    if (S_ISDIR(dst.st_mode) || !overwrite) Raise(err::kFileAlreadyExists);
    if ((dst.st_mode & S_IWUSR) == 0) Raise(err::kPermissionDenied);
  } else if (int e = errno; e != ENOENT) {
    RaiseErrno(e, Missing::kFolder);
  }

  NewFile out(destinationFolder);
  if (::fchmod(out.Fd(), src.st_mode & 0777) != 0) RaiseErrno(errno);
  CopyData(in.Get(), out.Fd(), src);
  const timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
  if (::futimens(out.Fd(), times) != 0) RaiseErrno(errno);
  if (overwrite) {
    out.NameOver(destination);
  } else {
    out.Name(destination);
  }
}

void MoveAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination) {
  const struct stat st = EntryStatus(sourceFolder, source);
  if (!IsFileOrLinkToFile(sourceFolder, source, st)) Raise(err::kFileNotFound);
  if (PlaceNoReplace(sourceFolder, source, destinationFolder, destination)) return;
  MoveAcross(sourceFolder, source, st, destinationFolder, destination);
}

void DeleteAt(int folderFd, const std::string& name, bool force) {
  const struct stat st = EntryStatus(folderFd, name);
  if (!IsFileOrLinkToFile(folderFd, name, st)) Raise(err::kFileNotFound);
  if (!force && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    Raise(err::kPermissionDenied);
  }
  if (::unlinkat(folderFd, name.c_str(), 0) != 0) {
    int e = errno;
    if (e == EISDIR) Raise(err::kFileNotFound);
    RaiseErrno(e);
  }
}

bool IsReadOnlyAt(int folderFd, const std::string& name) {
  struct stat st;
  return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & S_IWUSR) == 0;
}

void DeleteOne(const std::string& path, bool force) {
  UniqueFd folder;
  if (!TryOpenFolderOnce(ParentOf(path), Access::kEntries, folder)) Raise(err::kPathNotFound);
  DeleteAt(folder.Get(), std::string(LastComponent(path)), force);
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
      RaisePlaceMissing(fromFolder, from);
    default:
      RaiseErrno(e, Missing::kFolder);
  }
}

bool LinkThenUnlink(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
    if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
      int e = errno;
      if (e != ENOENT) {
        ::unlinkat(toFolder, to.c_str(), 0);
        RaiseErrno(e);
      }
    }
    return true;
  }
  int e = errno;
  if (e == EXDEV) return false;
  if (e == ENOENT) RaisePlaceMissing(fromFolder, from);
  if (e != EPERM && e != EOPNOTSUPP && e != EMLINK) RaiseErrno(e, Missing::kFolder);

  // No hard link can be made here: the last resort looks before it renames.
  struct stat st;
  if (::fstatat(toFolder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    Raise(err::kFileAlreadyExists);
  }
  if (::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) != 0) {
    e = errno;
    if (e == EXDEV) return false;
    if (e == ENOENT) RaisePlaceMissing(fromFolder, from);
    RaiseErrno(e, Missing::kFolder);
  }
  return true;
}

}  // namespace platform::native
