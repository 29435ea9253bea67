/// \file
/// Who may be trusted in a folder that others can write: the rules of the
/// kernel's protected_symlinks and protected_regular, which the component
/// keeps whatever the kernel's setting.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

/// Whether an entry owned by `owner` is the caller's or belongs to the owner
/// of `folder`, the folder that holds it.
inline bool OwnedByCallerOrFolderOwner(const struct stat& folder, uid_t owner) noexcept {
  return owner == ::geteuid() || owner == folder.st_uid;
}

/// Whether `folder` is sticky and world-writable (as /tmp is): a folder
/// where anyone may plant an entry but only its owner may remove it.
inline bool IsSharedFolder(const struct stat& folder) noexcept {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

/// Whether an entry of `folder` owned by `owner` may be followed (a link) or
/// written (a file), as the kernel's rule allows: in a shared folder only
/// the caller's and the folder owner's entries; elsewhere any.
inline bool MayTrustEntry(const struct stat& folder, uid_t owner) noexcept {
  return !IsSharedFolder(folder) || OwnedByCallerOrFolderOwner(folder, owner);
}

/// Whether anyone at all may make entries in `folder`: its world-write bit.
/// The group's write bit does not count: a folder that a project's group
/// shares is its members' own place, not everyone's.
inline bool IsWorldWritable(const struct stat& folder) noexcept {
  return (folder.st_mode & S_IWOTH) != 0;
}

/// Whether anyone may also rename or remove what `folder` holds: it is
/// world-writable without the sticky bit, so an entry there can be swapped
/// for another one (renameat2 with RENAME_EXCHANGE) between any two calls.
inline bool AnyoneRenamesIn(const struct stat& folder) noexcept {
  return IsWorldWritable(folder) && (folder.st_mode & S_ISVTX) == 0;
}

/// Whether an entry owned by `owner` in `folder` is what another user made
/// first in a place where anyone could: `folder` is world-writable and the
/// entry is neither the caller's nor root's. Such an entry is never written
/// into, copied into or taken as the caller's own (Resolve.h, RequirePlace).
inline bool IsAnotherUsersClaim(const struct stat& folder, uid_t owner) noexcept {
  return IsWorldWritable(folder) && owner != ::geteuid() && owner != 0;
}

}  // namespace platform::posix
