// Who may be trusted in a folder that others can write: the rules of the
// kernel's protected_symlinks and protected_regular, which the component
// keeps whatever the kernel's setting.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

// Whether an entry owned by `owner` is the caller's or belongs to the owner
// of `folder`, the folder that holds it.
inline bool OwnedByCallerOrFolderOwner(const struct stat& folder, uid_t owner) noexcept {
  return owner == ::geteuid() || owner == folder.st_uid;
}

// Whether `folder` is sticky and world-writable (as /tmp is): a folder
// where anyone may plant an entry but only its owner may remove it.
inline bool IsSharedFolder(const struct stat& folder) noexcept {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Whether an entry of `folder` owned by `owner` may be followed (a link) or
// written (a file), as the kernel's rule allows: in a shared folder only
// the caller's and the folder owner's entries; elsewhere any.
inline bool MayTrustEntry(const struct stat& folder, uid_t owner) noexcept {
  return !IsSharedFolder(folder) || OwnedByCallerOrFolderOwner(folder, owner);
}

}  // namespace platform::posix
