#include "platform/AppendToFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/SharedFolder.h"

namespace platform {
namespace {

// Whether a log file owned by `owner` may be written in the folder that
// holds `path` (the rule of the kernel's protected_regular). Asked only for
// a file that is not the caller's own.
bool MayWriteOthersLog(const std::string& path, uid_t owner) {
  const std::size_t cut = path.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string(".")
                             : cut == 0               ? std::string("/")
                                                      : path.substr(0, cut);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return false;
  return posix::MayTrustEntry(st, owner);
}

// Opens the file at `path` for appending, as AppendToFile needs it, or
// returns -1. The file must be a regular file with one name: O_NOFOLLOW
// follows no link at the name, O_NONBLOCK keeps a pipe from blocking the
// open (it stays: it does nothing to a regular file), a hard link planted
// to another file is refused, and so is another user's file in a sticky,
// world-writable folder. A new file is made 0600: an error log may hold
// paths that are nobody else's business.
int OpenLogForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                  (st.st_uid == ::geteuid() || MayWriteOthersLog(path, st.st_uid));
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool AppendToFile(const std::string& path, std::string_view bytes) noexcept {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const int fd = OpenLogForAppend(path);
  if (fd < 0) return false;
  // One write() with O_APPEND puts the whole entry at the end in one piece;
  // only a full disk or a signal can make it short, and then the rest
  // follows as best it can.
  bool ok = true;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return (::close(fd) == 0) && ok;
}

}  // namespace platform
