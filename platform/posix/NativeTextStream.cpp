#include "platform/posix/NativeTextStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/api/Failure.h"
#include "platform/core/Primitives.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Fd.h"
#include "platform/host/posix/Paths.h"
#include "platform/host/posix/Resolve.h"
#include "platform/host/posix/SharedFolder.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/FdChannel.h"

namespace platform::posix {
namespace {

// What is not a regular file (or a folder, which is 70) is no text file:
// FileExists says False for it, and the stream agrees.
[[noreturn]] void RaiseNotAFile() { Raise(err::kFileNotFound); }

// The status of the open `fd`, which must be a regular file: a folder is
// 70, anything else (a pipe, a socket, a device) 53.
struct stat RequireTextFile(int fd, const std::string& abs) {
  struct stat st;
  if (::fstat(fd, &st) != 0) RaiseErrno(errno, "fstat", abs);
  if (S_ISDIR(st.st_mode)) Raise(err::kPermissionDenied);
  if (!S_ISREG(st.st_mode)) RaiseNotAFile();
  return st;
}

// Mode 2 empties the file once it is open and checked (ftruncate), so that
// a file a check refuses is not touched.
void EmptyIfAsked(int fd, int flags, const struct stat& st, const std::string& abs) {
  if ((flags & O_TRUNC) != 0 && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    RaiseErrno(errno, "ftruncate", abs);
  }
}

// Opens the entry with `flags` (without O_CREAT and O_TRUNC) and checks
// that it is a regular file of the user `entry` asks for, where a link of
// another user led here. O_NONBLOCK keeps a pipe or a device put in place
// of the file between the look and the open from blocking the open; it
// stays, as it does nothing to a regular file. Where `shared` (the status
// of the entry's folder) is given, the file opened must not be what another
// user made first there (IsAnotherUsersClaim), judged on the descriptor
// itself: in a folder where anyone may rename, the name looked at may have
// been swapped for another user's file since. Returns an empty descriptor,
// having opened nothing, when the name went away or became a link since it
// was looked at.
UniqueFd OpenExistingOrRetry(const Entry& entry, int flags, const struct stat* shared,
                             const std::string& abs) {
  UniqueFd fd(
      ::openat(entry.Folder(), entry.Name().c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) {
    const int e = errno;
    if (e == ENOENT || e == ELOOP) return fd;
    if (e == EISDIR) Raise(err::kPermissionDenied, Cause(e, "openat", abs));
    if (e == ENXIO || e == ENODEV) {
      Raise(err::kFileNotFound, Cause(e, "openat", abs));  // a pipe without reader, a device
    }
    RaiseErrno(e, "openat", abs);
  }
  const struct stat st = RequireTextFile(fd.Get(), abs);
  RequireOwner(entry, st);
  if (shared != nullptr && IsAnotherUsersClaim(*shared, st.st_uid)) Raise(err::kPermissionDenied);
  EmptyIfAsked(fd.Get(), flags, st, abs);
  return fd;
}

// Opens the file for OpenTextStream: the path resolved once (host/posix/Resolve.h),
// then every look and the open itself at the folder that resolution gave.
UniqueFd OpenFile(const std::string& abs, int flags, bool create, bool onlyNew) {
  if (LastComponent(abs).empty()) Raise(err::kPermissionDenied);  // the root folder
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;

  // Most opens are reads of an existing file by a path without links: one
  // openat2 (RESOLVE_NO_SYMLINKS) opens it, O_NONBLOCK so that a pipe or a
  // device named there is opened without waiting, and fstat says what it
  // is. O_NONBLOCK stays: it does nothing to a regular file. Anything else
  // (a write, which needs the file's folder to look at its place; a missing
  // name, a link on the way, a kernel without openat2, a failure) goes the
  // careful way below, which also gives every failure its number.
  if (!writing) {
    UniqueFd fd;
    if (OpenWithoutLinks(abs, flags | O_NOFOLLOW | O_NONBLOCK, fd)) {
      if (onlyNew) Raise(err::kFileAlreadyExists);
      RequireTextFile(fd.Get(), abs);
      return fd;
    }
  }

  Entry entry = ResolveEntry(AT_FDCWD, abs);
  // Whether the place of the entry's folder was looked at (RequirePlace),
  // and its status then; a link followed leads to another folder.
  bool placed = false;
  struct stat folder {};
  const auto requirePlace = [&](Place place) {
    if (!placed || place == Place::kOwnFixed) folder = RequirePlace(entry.Folder(), place);
    placed = true;
  };

  // A name that changes kind between the look and the open (made, removed,
  // replaced by a link) is looked at again; a few turns, then the race is
  // reported as the file system not answering.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat found;
    if (::fstatat(entry.Folder(), entry.Name().c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
      const int e = errno;
      if (e != ENOENT) RaiseErrno(e, "fstatat", abs);
      // A dangling link: nothing is made at its target.
      if (entry.ViaLink()) {
        Raise(create ? err::kFileAlreadyExists : err::kFileNotFound, Cause(e, "fstatat", abs));
      }
      if (!create) Raise(err::kFileNotFound, Cause(e, "fstatat", abs));
      // A new file goes only where no other user's folder is on the way
      // and nobody may rename what its folder holds.
      requirePlace(Place::kOwnFixed);
      // Made here, never through a link: O_EXCL fails on any name that
      // exists, a dangling link included.
      UniqueFd fd(::openat(entry.Folder(), entry.Name().c_str(),
                           (flags | O_CREAT | O_EXCL | O_NOFOLLOW) & ~O_TRUNC, 0666));
      if (fd) return fd;  // a new, empty, regular file
      if (errno == EEXIST) continue;
      RaiseErrno(errno, "openat", abs, Missing::kFolder);
    }
    // A name that is there, whatever it is: no new file.
    if (onlyNew) Raise(err::kFileAlreadyExists);
    if (S_ISLNK(found.st_mode)) {
      // Followed only as the trust rule allows (70 otherwise); then the
      // name it leads to is looked at as any other.
      FollowLinks(entry);
      placed = false;
      continue;
    }
    if (S_ISDIR(found.st_mode)) Raise(err::kPermissionDenied);
    if (!S_ISREG(found.st_mode)) RaiseNotAFile();
    // A file is written only in the caller's own place, and never one that
    // another user made first in a world-writable folder, sticky or not
    // (the kernel's protected_regular refuses an O_CREAT open of such a
    // file in a sticky one): the caller meant a file of its own. That is
    // judged on what is opened, before it is emptied. Reading it stays
    // possible.
    if (writing) requirePlace(Place::kOwn);
    UniqueFd fd = OpenExistingOrRetry(entry, flags, writing ? &folder : nullptr, abs);
    if (fd) return fd;
  }
  Raise(err::kPathFileAccess);
}

}  // namespace

std::unique_ptr<core::ByteChannel> OpenTextChannel(const std::string& abs, std::int32_t ioMode,
                                                   bool create) {
  const bool onlyNew = (ioMode & core::kNewFileOnly) != 0;
  ioMode &= ~core::kNewFileOnly;
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (ioMode) {
    case iomode::kForReading:
      flags |= O_RDONLY;
      break;
    case iomode::kForWriting:
      flags |= O_WRONLY | O_TRUNC;
      break;
    case iomode::kForAppending:
      flags |= O_WRONLY | O_APPEND;
      break;
    default:
      Raise(err::kInvalidCall);
  }
  UniqueFd fd = OpenFile(abs, flags, create, onlyNew);
  return MakeFdChannel(fd.Release(), true, abs);
}

}  // namespace platform::posix
