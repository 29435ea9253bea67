/// \file
/// Looking at the file system without changing it, on normalised absolute
/// paths (see host/posix/Paths.h): what a path names, its status, the entries of a
/// folder, the size of a tree, and a folder opened once so that its entries
/// are reached relative to it. Every function throws platform::Failure with
/// the numbers of host/posix/Errno.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/core/Primitives.h"
#include "platform/host/posix/Fd.h"

namespace platform::posix {

/// What a path names after following symbolic links (core::EntryKind, never
/// kLink here): a file is a regular file; devices, pipes and sockets are
/// kOther, neither file nor folder. Its status is core::Status.
using core::EntryKind;
using core::Status;

/// What `abs` names. Missing when the path or a folder on it does not exist
/// (a dangling symbolic link is missing too); fails where the file system
/// refuses to answer: 70 for a folder on the way that may not be searched,
/// 52 for a name too long, 75 for a loop of symbolic links.
EntryKind Probe(const std::string& abs);

/// A time as the file system reports it: seconds and nanoseconds since 1970.
struct TimeStamp {
  std::int64_t sec = 0;
  std::int64_t nsec = 0;
};

/// The creation time of a file: its birth time `birth` where the file system
/// reports one (null where it does not; a reported birth time of exactly 0 is
/// taken as none), else the earlier of the change and the modification time.
DateTime CreationTime(const TimeStamp* birth, TimeStamp changed, TimeStamp modified);

/// The status of `abs` after following symbolic links, read anew. Returns
/// false where Probe would answer kMissing. `created` is CreationTime: the
/// birth time where the file system records one; where it does not, the
/// earlier of the change and the modification time.
bool StatusOf(const std::string& abs, Status& status);

/// The names of the entries in the folder `abs` that are of `kind` (after
/// following symbolic links), sorted in byte order; with a `pattern`, only
/// those that match it (host/posix/Paths.h, MatchesWildcard). A missing folder fails
/// with 76. Entries whose kind cannot be found out are left out.
std::vector<std::string> ListFolder(const std::string& abs, EntryKind kind,
                                    std::string_view pattern = {});

/// What a folder is opened for (core::Access): to act on its entries by name
/// (kEntries: an O_PATH descriptor, which needs no read permission on the
/// folder), or also to list them (kList and kRead: O_RDONLY).
using core::Access;

/// Opens the folder `abs` once, so that its entries can be listed, tested,
/// read, made and removed relative to the descriptor, whatever happens to
/// the path afterwards. Every component of the path is resolved once, the
/// folder's own name included, by the resolver of host/posix/Resolve.h: a symbolic link
/// anywhere in it is followed only when the trust rule allows it, else 70.
/// A missing folder, and a name that is not a folder, fail with 76; a folder
/// that may not be searched (or, for kList, read) with 70.
UniqueFd OpenFolderOnce(const std::string& abs, Access access);

/// As OpenFolderOnce, but answers false, having opened nothing, where `abs`
/// is missing or is not a folder.
bool TryOpenFolderOnce(const std::string& abs, Access access, UniqueFd& folder);

/// As TryOpenFolderOnce for the entry `name` of the open folder `holder`.
bool TryOpenSubfolder(int holder, const std::string& name, Access access, UniqueFd& folder);

/// How ListFolderAt sorts: by the names' bytes, or by the entries' inode
/// numbers (names in byte order among entries of one inode).
enum class ListOrder { kName, kInode };

/// The names in the open folder `folderFd` that are of `kind` (after
/// following symbolic links), sorted as `order` says; with a `pattern`, only
/// those that match it. The folder's descriptor stays open and usable.
std::vector<std::string> ListFolderAt(int folderFd, EntryKind kind, std::string_view pattern = {},
                                      ListOrder order = ListOrder::kName);

}  // namespace platform::posix
