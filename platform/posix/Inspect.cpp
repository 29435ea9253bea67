#include "platform/posix/Inspect.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Paths.h"
#include "platform/host/posix/Resolve.h"

namespace platform::posix {
namespace {

EntryKind KindOf(mode_t mode) noexcept {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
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
    if (dir_ == nullptr) RaiseErrno(errno, "fdopendir", "");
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
        if (errno != 0) RaiseErrno(errno, "readdir", "");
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
  if (fd < 0) RaiseErrno(errno, "open", abs, Missing::kFolder);
  return UniqueFd(fd);
}

}  // namespace

EntryKind Probe(const std::string& abs) {
  struct stat st;
  if (::stat(abs.c_str(), &st) == 0) return KindOf(st.st_mode);
  int e = errno;
  if (MeansMissing(e)) return EntryKind::kMissing;
  RaiseErrno(e, "stat", abs);
}

DateTime CreationTime(const TimeStamp* birth, TimeStamp changed, TimeStamp modified) {
  // Some file systems report a birth time of exactly 0 for files they have
  // no birth time of: that is no birth time, not 1 January 1970.
  if (birth != nullptr && (birth->sec != 0 || birth->nsec != 0)) {
    return ToDateTime(birth->sec, birth->nsec);
  }
  // Changing permissions moves the change time on but not the modification time: modified at 100
  // and changed at 250 gives 100.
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
  if (MeansMissing(e)) return false;
  if (e != ENOSYS && e != EPERM) RaiseErrno(e, "statx", abs);

  // No statx (an old kernel, or a sandbox that refuses it): no birth time.
  struct stat st;
  if (::stat(abs.c_str(), &st) != 0) {
    e = errno;
    if (MeansMissing(e)) return false;
    RaiseErrno(e, "stat", abs);
  }
  status.kind = KindOf(st.st_mode);
  status.size = static_cast<std::int64_t>(st.st_size);
  status.modified = ToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  status.created = CreationTime(nullptr, {st.st_ctim.tv_sec, st.st_ctim.tv_nsec},
                                {st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
  return true;
}

std::vector<std::string> ListFolder(const std::string& abs, EntryKind kind,
                                    std::string_view pattern) {
  UniqueFd folder = OpenFolder(abs);
  return ListFolderAt(folder.Get(), kind, pattern);
}

std::vector<std::string> ListFolderAt(int folderFd, EntryKind kind, std::string_view pattern,
                                      ListOrder order) {
  // The stream reads through a second descriptor of the same open folder,
  // so the caller's descriptor outlives it.
  int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) RaiseErrno(errno, "fcntl", "");
  Dir dir{UniqueFd(copy)};
  ::rewinddir(dir.Stream());
  std::vector<std::string> names;
  std::vector<std::pair<ino_t, std::string>> numbered;  // for ListOrder::kInode
  while (const dirent* entry = dir.Next()) {
    const char* name = entry->d_name;
    if (!pattern.empty() && !MatchesWildcard(pattern, name)) continue;
    EntryKind found;
    if (entry->d_type == DT_REG) {
      found = EntryKind::kFile;
    } else if (entry->d_type == DT_DIR) {
      found = EntryKind::kFolder;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(folderFd, name, &st, 0) != 0) continue;  // dangling, or gone
      found = KindOf(st.st_mode);
    } else {
      continue;
    }
    if (found != kind) continue;
    if (order == ListOrder::kInode) {
      numbered.emplace_back(entry->d_ino, name);
    } else {
      names.emplace_back(name);
    }
  }
  if (order == ListOrder::kInode) {
    std::sort(numbered.begin(), numbered.end());
    names.reserve(numbered.size());
    for (auto& [inode, name] : numbered) names.push_back(std::move(name));
    return names;
  }
  std::sort(names.begin(), names.end());  // char_traits<char> compares as unsigned bytes
  return names;
}

bool TryOpenSubfolder(int holder, const std::string& name, Access access, UniqueFd& folder) {
  return TryResolveFolder(holder, name, access, folder);
}

bool TryOpenFolderOnce(const std::string& abs, Access access, UniqueFd& folder) {
  return TryResolveFolder(AT_FDCWD, abs, access, folder);
}

UniqueFd OpenFolderOnce(const std::string& abs, Access access) {
  UniqueFd folder;
  SystemCause miss;
  if (!TryResolveFolder(AT_FDCWD, abs, access, folder, miss)) Raise(err::kPathNotFound, miss);
  return folder;
}

}  // namespace platform::posix
