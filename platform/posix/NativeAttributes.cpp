#include "platform/posix/NativeAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/api/Failure.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Fd.h"
#include "platform/host/posix/Paths.h"
#include "platform/host/posix/Resolve.h"
#include "platform/posix/MimeTypes.h"

namespace platform::posix {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// The statx of `full` (`flags`: AT_SYMLINK_NOFOLLOW or 0); false where it is
// missing, a failure for any other error.
bool StatxOf(const std::string& full, int flags, unsigned mask, struct statx& st) {
  if (::statx(AT_FDCWD, full.c_str(), flags, mask, &st) == 0) return true;
  const int e = errno;
  if (MeansMissing(e)) return false;
  RaiseErrno(e, "statx", full);
}

bool IsFileOrFolder(mode_t mode) noexcept { return S_ISREG(mode) || S_ISDIR(mode); }

// Sets the mode of what the O_PATH descriptor `fd` names: fchmodat2 with
// AT_EMPTY_PATH (Linux 6.6 and later) acts on the descriptor itself; before
// it, the descriptor's /proc/self/fd entry leads to the same inode.
int ChangeMode(int fd, mode_t mode) {
#ifndef SYS_fchmodat2
  constexpr long SYS_fchmodat2 = 452;  // the same number on every architecture
#endif
  if (::syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  return ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
}

}  // namespace

std::int32_t NativeAttributes::Settable() const noexcept { return attr::kReadOnly; }

bool NativeAttributes::AttributesOf(const std::string& full, std::int32_t& bits) {
  core::EntryKind kind;
  return AttributesAndKindOf(full, bits, kind);
}

bool NativeAttributes::AttributesAndKindOf(const std::string& full, std::int32_t& bits,
                                           core::EntryKind& kind) {
  constexpr unsigned kMask = STATX_TYPE | STATX_MODE;
  struct statx own;
  if (!StatxOf(full, AT_SYMLINK_NOFOLLOW, kMask, own)) return false;
  bits = 0;
  struct statx target = own;
  if (S_ISLNK(own.stx_mode)) {
    bits |= attr::kAlias;
    if (!StatxOf(full, 0, kMask, target)) return false;  // a dangling link
  }
  if (!IsFileOrFolder(target.stx_mode)) return false;
  kind = S_ISDIR(target.stx_mode) ? core::EntryKind::kFolder : core::EntryKind::kFile;
  if ((target.stx_mode & S_IWUSR) == 0) bits |= attr::kReadOnly;
  if (LastComponent(full).starts_with('.')) bits |= attr::kHidden;
  if (S_ISDIR(target.stx_mode)) bits |= attr::kDirectory;
  if (S_ISREG(target.stx_mode)) bits |= attr::kArchive;
  if ((target.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0 &&
      (target.stx_attributes & STATX_ATTR_COMPRESSED) != 0) {
    bits |= attr::kCompressed;
  }
  return true;
}

bool NativeAttributes::SetAttributesOf(const std::string& full, std::int32_t bits) {
  // Resolved once; a link at the end is followed only as the rule allows.
  Entry entry = ResolveEntry(AT_FDCWD, full);
  FollowLinks(entry);
  UniqueFd fd(::openat(entry.Folder(), entry.Name().c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    if (MeansMissing(errno)) return false;
    RaiseErrno(errno, "openat", full);
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno, "fstat", full);
  // A link put there since it was followed is not followed now.
  if (S_ISLNK(st.st_mode)) Raise(err::kPermissionDenied);
  if (!IsFileOrFolder(st.st_mode)) return false;
  RequireOwner(entry, st);
  const mode_t before = st.st_mode & 07777;
  const mode_t after = (bits & attr::kReadOnly) != 0 ? before & ~kAnyWrite : before | S_IWUSR;
  if (after != before && ChangeMode(fd.Get(), after) != 0) RaiseErrno(errno, "fchmodat2", full);
  return true;
}

bool NativeAttributes::LastAccessedOf(const std::string& full, DateTime& when) {
  core::EntryKind kind;
  return LastAccessedAndKindOf(full, when, kind);
}

bool NativeAttributes::LastAccessedAndKindOf(const std::string& full, DateTime& when,
                                             core::EntryKind& kind) {
  struct statx st;
  if (!StatxOf(full, 0, STATX_TYPE | STATX_ATIME, st)) return false;
  if (!IsFileOrFolder(st.stx_mode)) return false;
  kind = S_ISDIR(st.stx_mode) ? core::EntryKind::kFolder : core::EntryKind::kFile;
  using namespace std::chrono;
  when = DateTime(duration_cast<system_clock::duration>(seconds(st.stx_atime.tv_sec) +
                                                        nanoseconds(st.stx_atime.tv_nsec)));
  return true;
}

std::string NativeAttributes::TypeOf(const std::string& name, bool folder) {
  return folder ? MimeComment("inode/directory") : MimeCommentOfName(name);
}

NativeAttributes& TheNativeAttributes() noexcept {
  static NativeAttributes attributes;
  return attributes;
}

}  // namespace platform::posix
