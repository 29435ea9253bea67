/// \file
/// The one way the component reaches what a path names when it is going to
/// change it, read it to copy it or append to it: the path is resolved once,
/// component by component relative to descriptors, and every symbolic link
/// met on the way is followed only when the trust rule allows it (TrustLink).
/// What the caller gets is the folder that holds the last component, opened
/// once, and that component's name; everything after that is done relative
/// to the folder's descriptor, so nothing is resolved by name twice.
///
/// Reads that only look (Probe, StatusOf, the object reads) do not come
/// here: they follow links as stat() does.
///
/// The host services resolve here too: the error log's file
/// (platform/host/posix/AppendToFile.cpp) is reached as the component
/// reaches what it changes, so the resolver lives with them in zk_host,
/// below the component.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/api/Failure.h"
#include "platform/core/FolderHandle.h"
#include "platform/host/posix/Fd.h"

namespace platform::posix {

/// What a folder is opened for (core::Access): to act on its entries by name
/// (kEntries: an O_PATH descriptor, which needs no read permission on the
/// folder), or also to list them (kList and kRead: O_RDONLY).
using core::Access;

/// The target of the symbolic link `name` of `folder` (with an empty `name`,
/// of the link that `folder` itself is a descriptor of).
std::string ReadLinkAt(int folder, const std::string& name);

/// No particular owner is asked of an entry.
inline constexpr uid_t kAnyOwner = static_cast<uid_t>(-1);

/// What the trust rule says of a symbolic link owned by `linkOwner` in a
/// folder owned by `folderOwner`, for a caller of effective user `caller`:
///   kFollow             the link is the caller's own, or root's in a folder
///                       of root's (as /lib -> usr/lib);
///   kFollowToOwnersOwn  the link belongs to the owner of its folder: it is
///                       followed only to what belongs to that same user,
///                       never into anyone else's files;
///   kRefuse             anyone else's link (planted in a folder its owner
///                       does not own, /tmp or any world-writable folder):
///                       never followed.
enum class LinkTrust { kFollow, kFollowToOwnersOwn, kRefuse };
LinkTrust TrustLink(uid_t folderOwner, uid_t linkOwner, uid_t caller) noexcept;

/// An entry reached by a path: the folder that holds it, opened once
/// (O_PATH), and its name in that folder ("." where the path names a folder
/// itself, as a link to "dir/" does).
class Entry {
 public:
  Entry() = default;
  /// The entry `name` of a folder the caller holds open (not owned here).
  static Entry In(int folder, std::string name);

  int Folder() const noexcept { return owned_ ? owned_.Get() : borrowed_; }
  const std::string& Name() const noexcept { return name_; }
  /// The user that the entry must belong to (kAnyOwner: anyone): set where a
  /// link of another user led here (kFollowToOwnersOwn). Checked on what is
  /// opened, by RequireOwner.
  uid_t Owner() const noexcept { return owner_; }
  /// The name is what a symbolic link leads to, not the name the caller gave.
  bool ViaLink() const noexcept { return viaLink_; }

 private:
  friend Entry ResolveEntry(int, std::string_view);
  friend bool FollowLinks(Entry&);
  UniqueFd owned_;
  int borrowed_ = -1;
  std::string name_;
  uid_t owner_ = kAnyOwner;
  bool viaLink_ = false;
};

/// Opens the folder that `path` names, every component of it the last one
/// included, following only the links the rule trusts. A relative `path`
/// starts at `start` (AT_FDCWD or a folder's descriptor); "." and ".." (in
/// the text or in a link's target) step as the kernel steps. Returns false,
/// having opened nothing, where a component is missing or is not a folder.
/// Fails with 70 for a link the rule refuses or a folder that may not be
/// searched (for kList: read), 75 after 40 links (a loop).
///
/// Where the kernel has openat2 (Linux 5.6 and later) a path without links
/// is resolved in that one call (RESOLVE_NO_SYMLINKS); a path that holds a
/// link (ELOOP), or a kernel without the call, is walked one component at a
/// time.
bool TryResolveFolder(int start, std::string_view path, Access access, UniqueFd& folder);
/// The same; where it returns false, `miss` is what the system said of the
/// component that is missing or no folder (its error, the call and the
/// text it was given), for the cause of the failure the caller raises.
bool TryResolveFolder(int start, std::string_view path, Access access, UniqueFd& folder,
                      SystemCause& miss);

/// Resolves every component of `path` but the last as TryResolveFolder does
/// and returns the folder that holds the last one with its name, which is
/// not looked at. The root "/" is the entry "." of "/". A missing folder on
/// the way fails with 76.
Entry ResolveEntry(int start, std::string_view path);

/// While the entry's name is a symbolic link, checks it against the rule
/// (70 for a link it refuses) and replaces the entry by what the link leads
/// to, resolved relative to the link's folder; the result may be missing (a
/// dangling link). Returns whether a link was followed. 75 after 40 links.
bool FollowLinks(Entry& entry);

/// Fails with 70 when `opened` (the status of what was opened at the entry)
/// does not belong to the user the entry asks for.
void RequireOwner(const Entry& entry, const struct stat& opened);

/// Opens `abs` (absolute) with `flags` in one openat2 that refuses every
/// symbolic link on the way and at the end. False, having opened nothing,
/// where that call fails for any reason (errno says which; ENOSYS where the
/// kernel has no openat2): the caller then goes the way of ResolveEntry.
/// `mode` is the mode of a file that O_CREAT makes.
bool OpenWithoutLinks(std::string_view abs, int flags, UniqueFd& fd, mode_t mode = 0);
/// As OpenWithoutLinks for `path` relative to the open folder `start`.
bool OpenWithoutLinks(int start, std::string_view path, int flags, UniqueFd& fd, mode_t mode = 0);

/// What the folders from an open folder up to the root say of it as a place
/// to make or write things in (LookAtPlace).
struct PlaceReport {
  struct stat folder {};  // the folder's own status
  /// It, or a folder above it, belongs to another user (neither the caller
  /// nor root) and lies in a world-writable folder: that user made it first
  /// in a place where anyone could, and decides what happens below it.
  bool anotherUsers = false;
  /// It, or a folder above it, is world-writable without the sticky bit:
  /// anyone may rename what it holds, and swap one of its entries for
  /// another between any two calls.
  bool renamable = false;
};

/// Goes from the open folder `folder` up to the root by "..", as the folders
/// lie now (a folder a link led to counts by where it lies), and reports what
/// it met. One openat and one fstat per level.
PlaceReport LookAtPlace(int folder);

/// What a change asks of the place it changes.
enum class Place {
  /// A file written or appended to, a folder a tree is copied into: no other
  /// user's place (PlaceReport::anotherUsers).
  kOwn,
  /// The folder that holds a tree member's source: nothing on the way that
  /// anyone may rename (PlaceReport::renamable).
  kFixed,
  /// The folder of a new entry (a new file, a copy, a moved file, a new
  /// folder) and a tree's destination: both.
  kOwnFixed,
};

/// Fails with 70 where LookAtPlace(folder) reports what `place` refuses;
/// returns the folder's status.
struct stat RequirePlace(int folder, Place place);

/// A folder's place as one operation found it good (RequirePlaceOnce).
struct CheckedPlace {
  bool done = false;
  struct stat folder {};  // the folder's status, as RequirePlace returned it
};

/// RequirePlace(folder, place) the first time for `checked`, which then keeps
/// the folder's status: an operation that makes several entries in one folder
/// it holds (a wildcard's every match) walks up to the root once. `checked`
/// belongs to that one folder and one `place`.
inline const struct stat& RequirePlaceOnce(int folder, Place place, CheckedPlace& checked) {
  if (!checked.done) {
    checked.folder = RequirePlace(folder, place);
    checked.done = true;
  }
  return checked.folder;
}

/// For tests and benchmarks: with `on`, every path is walked one component
/// at a time, as on a kernel without openat2.
void WalkWithoutOpenat2ForTesting(bool on) noexcept;

}  // namespace platform::posix
