#include "platform/native/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A file made beside a destination to receive bytes before it takes the
// destination's name. Removed when the object goes, unless kept.
class TempFile {
 public:
  explicit TempFile(const std::string& folder) : path_(Join(folder, ".zk-XXXXXX")) {
    int fd = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd < 0) {
      int e = errno;
      path_.clear();
      RaiseErrno(e, Missing::kFolder);
    }
    fd_.Reset(fd);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int Fd() const noexcept { return fd_.Get(); }
  const std::string& Path() const noexcept { return path_; }

  // Closes the descriptor; an error that close() reports (a write that
  // failed late) is a failure of the copy.
  void Close() {
    if (fd_.Close() != 0) RaiseErrno(errno);
  }
  // The file has taken its final name: it stays.
  void Keep() noexcept { path_.clear(); }

 private:
  std::string path_;
  UniqueFd fd_;
};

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

void CopyData(int in, int out) {
  if (CopyByCopyFileRange(in, out)) return;
  if (CopyBySendfile(in, out)) return;
  CopyByReadWrite(in, out);
}

// Opens the source of a copy or move for reading, with `extraFlags`, and
// reads its status into `st`; what is not a regular file is 53. O_NONBLOCK
// keeps a pipe put in place of the file from blocking the open.
UniqueFd OpenRegularSource(const std::string& source, int extraFlags, struct stat& st) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags));
  if (!in) {
    int e = errno;
    if (e == ENOENT) RaiseFileMissing(source);
    RaiseErrno(e);
  }
  if (::fstat(in.Get(), &st) != 0) RaiseErrno(errno);
  if (!S_ISREG(st.st_mode)) Raise(err::kFileNotFound);
  return in;
}

// A rename or link of `from` to `to` reported ENOENT: either `from` went
// away or the folder of `to` is missing.
[[noreturn]] void RaisePlaceMissing(const std::string& from) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) RaiseFileMissing(from);
  Raise(err::kPathNotFound);
}

std::string ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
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
void RemoveMovedSource(const std::string& source, const std::string& destination) {
  if (::unlink(source.c_str()) == 0) return;
  int e = errno;
  if (e == ENOENT) return;  // gone already: the destination is the one copy
  ::unlink(destination.c_str());
  RaiseErrno(e);
}

// The move of `source` (of status `st`, not followed) to another file
// system: a copy beside the destination that takes its name without
// replacing, then the source goes.
void MoveAcross(const std::string& source, const struct stat& st, const std::string& destination) {
  struct stat existing;
  if (::lstat(destination.c_str(), &existing) == 0) Raise(err::kFileAlreadyExists);

  if (S_ISLNK(st.st_mode)) {
    // symlink() fails when the name exists, so it cannot replace either.
    const std::string target = ReadLink(source);
    if (::symlink(target.c_str(), destination.c_str()) != 0) RaiseErrno(errno, Missing::kFolder);
    RemoveMovedSource(source, destination);
    return;
  }

  struct stat src;
  UniqueFd in = OpenRegularSource(source, O_NOFOLLOW, src);

  TempFile temp(ParentOf(destination));
  if (::fchown(temp.Fd(), src.st_uid, src.st_gid) != 0) {
    // Only a privileged mover can keep the owner; the file is then the mover's.
  }
  if (::fchmod(temp.Fd(), src.st_mode & 07777) != 0) RaiseErrno(errno);
  CopyData(in.Get(), temp.Fd());
  const timespec times[2] = {src.st_atim, src.st_mtim};
  if (::futimens(temp.Fd(), times) != 0) RaiseErrno(errno);
  temp.Close();
  if (!PlaceNoReplace(temp.Path(), destination)) Raise(err::kPathFileAccess);
  temp.Keep();
  RemoveMovedSource(source, destination);
}

}  // namespace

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
  Dir dir(OpenFolder(abs));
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
      if (::fstatat(dir.Fd(), name, &st, 0) != 0) continue;  // dangling, or gone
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

void CopyOne(const std::string& source, const std::string& destination, bool overwrite) {
  struct stat src;
  UniqueFd in = OpenRegularSource(source, 0, src);

  struct stat dst;
  if (::stat(destination.c_str(), &dst) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) Raise(err::kPermissionDenied);
    if (S_ISDIR(dst.st_mode) || !overwrite) Raise(err::kFileAlreadyExists);
    if ((dst.st_mode & S_IWUSR) == 0) Raise(err::kPermissionDenied);
  } else if (int e = errno; e != ENOENT) {
    RaiseErrno(e, Missing::kFolder);
  }

  TempFile temp(ParentOf(destination));
  if (::fchmod(temp.Fd(), src.st_mode & 0777) != 0) RaiseErrno(errno);
  CopyData(in.Get(), temp.Fd());
  const timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
  if (::futimens(temp.Fd(), times) != 0) RaiseErrno(errno);
  temp.Close();
  if (overwrite) {
    if (::rename(temp.Path().c_str(), destination.c_str()) != 0) {
      RaiseErrno(errno, Missing::kFolder);
    }
  } else if (!PlaceNoReplace(temp.Path(), destination)) {
    Raise(err::kPathFileAccess);  // cannot happen: the two lie in one folder
  }
  temp.Keep();
}

void MoveOne(const std::string& source, const std::string& destination) {
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0) {
    int e = errno;
    if (e == ENOENT) RaiseFileMissing(source);
    RaiseErrno(e);
  }
  if (S_ISDIR(st.st_mode)) Raise(err::kFileNotFound);
  if (PlaceNoReplace(source, destination)) return;
  MoveAcross(source, st, destination);
}

void DeleteOne(const std::string& path, bool force) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    int e = errno;
    if (e == ENOENT) RaiseFileMissing(path);
    RaiseErrno(e);
  }
  if (S_ISDIR(st.st_mode)) Raise(err::kFileNotFound);
  if (!force && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    Raise(err::kPermissionDenied);
  }
  if (::unlink(path.c_str()) != 0) {
    int e = errno;
    if (e == ENOENT) RaiseFileMissing(path);
    if (e == EISDIR) Raise(err::kFileNotFound);
    RaiseErrno(e);
  }
}

bool IsReadOnly(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool PlaceNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  switch (int e = errno) {
    case EXDEV:
      return false;
    case EINVAL:  // the file system does not offer RENAME_NOREPLACE
    case ENOSYS:
    case EOPNOTSUPP:
      return LinkThenUnlink(from, to);
    case ENOENT:
      RaisePlaceMissing(from);
    default:
      RaiseErrno(e, Missing::kFolder);
  }
}

bool LinkThenUnlink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) {
      int e = errno;
      if (e != ENOENT) {
        ::unlink(to.c_str());
        RaiseErrno(e);
      }
    }
    return true;
  }
  int e = errno;
  if (e == EXDEV) return false;
  if (e == ENOENT) RaisePlaceMissing(from);
  if (e != EPERM && e != EOPNOTSUPP && e != EMLINK) RaiseErrno(e, Missing::kFolder);

  // No hard link can be made here: the last resort looks before it renames.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) Raise(err::kFileAlreadyExists);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    e = errno;
    if (e == EXDEV) return false;
    if (e == ENOENT) RaisePlaceMissing(from);
    RaiseErrno(e, Missing::kFolder);
  }
  return true;
}

}  // namespace platform::native
