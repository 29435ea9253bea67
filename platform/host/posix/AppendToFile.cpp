#include "platform/host/AppendToFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/posix/Resolve.h"
#include "platform/host/posix/SharedFolder.h"

namespace platform {
namespace {

// Opens the file at `path` for appending, as AppendToFile needs it, or
// returns -1. The path is resolved once, every component of it, as the
// component resolves what it changes (posix/Resolve.h: a link on the way is
// followed only when the trust rule allows it). The file must be a regular
// file with one name: O_NOFOLLOW follows no link at the name, O_NONBLOCK
// keeps a pipe from blocking the open (it stays: it does nothing to a
// regular file), a hard link planted to another file is refused, and so is
// another user's file in a sticky, world-writable folder (the rule of the
// kernel's protected_regular). A new file is made 0600: an error log may
// hold paths that are nobody else's business.
int OpenLogForAppend(const std::string& path) {
  constexpr int kFlags =
      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  // A path without links is resolved and opened in one openat2 that refuses
  // every link: the file the walk below would reach. What is no regular
  // file with one name is refused there and then; another user's file, whose
  // folder must be looked at, and everything openat2 does not open (a link
  // on the way, a kernel without the call, any failure) go the walk's way.
  {
    posix::UniqueFd direct;
    if (posix::OpenWithoutLinks(AT_FDCWD, path, kFlags, direct, 0600)) {
      struct stat st;
      if (::fstat(direct.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return -1;
      if (st.st_uid == ::geteuid()) return direct.Release();
    }
  }
  posix::Entry entry;
  try {
    entry = posix::ResolveEntry(AT_FDCWD, path);
  } catch (...) {
    return -1;
  }
  int fd;
  do {
    fd = ::openat(entry.Folder(), entry.Name().c_str(), kFlags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  struct stat folder;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                  (st.st_uid == ::geteuid() || (::fstat(entry.Folder(), &folder) == 0 &&
                                                posix::MayTrustEntry(folder, st.st_uid)));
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
