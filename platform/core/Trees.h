/// \file
/// Folders as trees: deleted, copied and moved with what is in them, written
/// once over a system's primitives (FolderOps, FolderHandle.h).
///
/// Every walk holds one open folder per tree and goes down by name and up
/// by "..", checking on the way up that it comes back to the folder it
/// left: no C++ frame and no descriptor per level, so a tree of any depth
/// goes with a few descriptors. Below the top nothing is followed: a link
/// inside a tree is deleted as a link and copied as a link, and a folder
/// swapped for a link during the walk redirects nothing (it is then a link,
/// and goes or is copied as one). A folder that is moved away while the
/// walk is in it stops the walk with 75.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Primitives.h"
#include "zk_platform_export.h"

namespace platform::core {

/// Deletes the folder `path` with everything in it, or, with a wildcard in
/// its last component, every folder of its parent that the wildcard
/// matches (76 when none does). A missing folder is 76, a root 70. A final
/// link to a folder goes as the link; what it leads to stays. Without
/// `force` a read-only file stops the delete with 70 when the walk reaches
/// it: what was deleted before stays deleted.
ZK_PLATFORM_EXPORT void DeleteFolders(Primitives& system, const std::string& path, bool force,
                                      bool wildcards = true);

/// Copies the folder `source` (a trusted final link is followed) with
/// everything in it. With a wildcard in the source's last component (every
/// folder it matches; 76 when none does), or a destination written as a
/// folder ("d/"), the destination is an existing folder (else 76) that
/// receives each copy under the source's name; otherwise the destination is
/// the copy's own path, made where it is missing and merged into where it
/// is a folder (a file there is 58). In a merge an existing file is
/// replaced only with `overwrite` (else 58) and an existing entry of the
/// other kind is 58. Each file copied is whole or absent; what was copied
/// before a failure stays. A destination inside the source (or the source
/// itself) is refused with 5 before anything is written.
ZK_PLATFORM_EXPORT void CopyFolders(Primitives& system, const std::string& source,
                                    const std::string& destination, bool overwrite,
                                    bool wildcards = true);

/// Moves the folder `source` (a final link moves as the link), or every
/// folder a wildcard in its last component matches (76 when none does).
/// The destination is read as for CopyFolders, but an existing destination
/// is never replaced nor merged into: 58. On one file system a move is one
/// rename. Across file systems the tree is copied under a fresh hidden name
/// beside the destination (owners kept where the mover may keep them), then
/// named; only then does the source go, renamed to a fresh hidden name in
/// one step and deleted under it. A failure leaves the source whole, and
/// at every moment, a kill included, one of the two names holds the whole
/// tree (a kill may leave the hidden copy, or the hidden rest of the
/// source, behind). A destination inside the source is refused with 5.
ZK_PLATFORM_EXPORT void MoveFolders(Primitives& system, const std::string& source,
                                    const std::string& destination, bool wildcards = true);

/// (Each takes '*' and '?' in the source's last component for names, not
/// wildcards, where `wildcards` is false: the members of a folder object.)

/// The bytes of every regular file below the folder `top` (opened by
/// Open with Access::kRead), at any depth. Below the top nothing is
/// followed: a link is no file and no folder of the tree. The walk holds
/// two folders open at most, the one it is in and the one it came down
/// from, and leaves a folder that held no folders back into that one; it
/// leaves any other by "..", checking that it comes back to the folder it
/// came down from (75 where a folder was moved away while the walk was in
/// it). An entry that goes away during the walk is passed over. A sum past
/// 2^63 - 1 is 6. A null `top` is 5.
ZK_PLATFORM_EXPORT std::int64_t MeasureTree(FolderOps& system, std::unique_ptr<FolderHandle> top);

}  // namespace platform::core
