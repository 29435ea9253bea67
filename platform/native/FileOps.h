// The file-system work behind the native component's members, on normalised
// absolute paths (see Paths.h). Every function throws platform::Failure with
// the numbers of Errno.h.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/native/Fd.h"

namespace platform::native {

// What a path names after following symbolic links. A file is a regular
// file; devices, pipes and sockets are kOther, neither file nor folder.
enum class Kind { kMissing, kFile, kFolder, kOther };

// What `abs` names. Missing when the path or a folder on it does not exist
// (a dangling symbolic link is missing too); fails where the file system
// refuses to answer: 70 for a folder on the way that may not be searched,
// 52 for a name too long, 75 for a loop of symbolic links.
Kind Probe(const std::string& abs);

struct Status {
  Kind kind = Kind::kMissing;
  std::int64_t size = 0;
  DateTime created;  // the birth time, or the change time (see StatusOf)
  DateTime modified;
};

// A time as the file system reports it: seconds and nanoseconds since 1970.
struct TimeStamp {
  std::int64_t sec = 0;
  std::int64_t nsec = 0;
};

// The creation time of a file: its birth time `birth` where the file system
// reports one (null where it does not; a reported birth time of exactly 0 is
// taken as none), else the earlier of the change and the modification time.
DateTime CreationTime(const TimeStamp* birth, TimeStamp changed, TimeStamp modified);

// The status of `abs` after following symbolic links, read anew. Returns
// false where Probe would answer kMissing. `created` is CreationTime: the
// birth time where the file system records one; where it does not, the
// earlier of the change and the modification time.
bool StatusOf(const std::string& abs, Status& status);

// The names of the entries in the folder `abs` that are of `kind` (after
// following symbolic links), sorted in byte order; with a `pattern`, only
// those that match it (Paths.h, MatchesWildcard). A missing folder fails
// with 76. Entries whose kind cannot be found out are left out.
std::vector<std::string> ListFolder(const std::string& abs, Kind kind,
                                    std::string_view pattern = {});

// The sum of the sizes of every regular file below the folder `abs`, at any
// depth, without following symbolic links below the top. Entries that go
// away during the walk are passed over; a folder on the way that cannot be
// read fails (70 for permission denied). A missing folder fails with 76.
std::int64_t TreeSize(const std::string& abs);

// What a folder is opened for: to act on its entries by name (an O_PATH
// descriptor, which needs no read permission on the folder), or also to
// list them (O_RDONLY).
enum class Access { kEntries, kList };

// Opens the folder `abs` once, so that its entries can be listed, tested,
// read, made and removed relative to the descriptor, whatever happens to
// the path afterwards. The path up to the folder is resolved by the kernel
// in one call; the folder's own name is opened with O_NOFOLLOW. When that
// name is a symbolic link, it is followed only when its owner is the caller
// or the owner of the folder that holds it (the link is read through a
// descriptor of the link itself and its target resolved once, relative to
// that folder); a link of anyone else fails with 70. A missing folder, and
// a name that is not a folder, fail with 76; a folder that may not be
// searched (or, for kList, read) with 70.
UniqueFd OpenFolderOnce(const std::string& abs, Access access);

// As OpenFolderOnce, but answers false, having opened nothing, where `abs`
// is missing or is not a folder.
bool TryOpenFolderOnce(const std::string& abs, Access access, UniqueFd& folder);

// As TryOpenFolderOnce for the entry `name` of the open folder `holder`.
bool TryOpenSubfolder(int holder, const std::string& name, Access access, UniqueFd& folder);

// The names in the open folder `folderFd` that are of `kind` (after
// following symbolic links), sorted in byte order; with a `pattern`, only
// those that match it. The folder's descriptor stays open and usable.
std::vector<std::string> ListFolderAt(int folderFd, Kind kind, std::string_view pattern = {});

// The operations on one file, each on a name relative to an open folder
// (OpenFolderOnce): a name is resolved once, by the call that acts on it.
//
// CopyAt copies the file `source` of `sourceFolder` to `destination` of
// `destinationFolder` (both files, not folders). The source must be a
// regular file or a link to one: what is not (a folder, a FIFO, a socket, a
// device) fails with 53 before anything is opened that could wait. An
// existing destination is replaced only with `overwrite` (else 58) and only
// when its owner may write it (else 70); a destination that is the source
// itself, by any name, fails with 70 and is not touched. The bytes go to a
// file without a name (O_TMPFILE) in the destination folder, holes of the
// source kept, which gets its name only when whole: by a link that never
// replaces, or, with `overwrite`, by a link under a fresh hidden name and a
// rename over the old file. An interrupted copy, a killed process
// included, leaves no name behind. Where the file system has no O_TMPFILE,
// a named temporary file `.zk-XXXXXX` takes its place (removed on any
// failure, but left behind by a kill). The copy keeps the source's
// permission bits and modification time.
void CopyAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination, bool overwrite);

// MoveAt moves the file `source` (a symbolic link moves as the link; a
// link must lead to a regular file) to `destination`, which it never
// replaces (58 when it exists). On one file system the move is one atomic
// rename; across file systems the file is copied as by CopyAt (holes kept,
// unnamed until whole), given its name without replacing, and only then is
// the source removed, so a failure leaves the source as it was.
void MoveAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination);

// DeleteAt deletes the file `name` (a symbolic link to a file is removed,
// not its target). A file without write permission for its owner goes only
// with `force`, else 70. A folder, and what is neither a file nor a link to
// one, fail with 53.
void DeleteAt(int folderFd, const std::string& name, bool force);

// Whether DeleteAt(folderFd, name, false) would refuse `name` as read-only.
bool IsReadOnlyAt(int folderFd, const std::string& name);

// DeleteAt on the file `path`, through its folder opened once.
void DeleteOne(const std::string& path, bool force);

// Gives the file `from` of `fromFolder` the name `to` of `toFolder` unless
// `to` exists (then 58): one rename that may not replace, or, where the
// file system does not offer that, LinkThenUnlink. Returns false, having
// changed nothing, when `to` is on another file system than `from`.
bool PlaceNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// The fallback of PlaceNoReplace: a hard link at `to` (which fails when `to`
// exists), then the name `from` is removed. Where the file system has no
// hard links either, a check for `to` followed by a rename; only there can
// a file made at `to` between the two be replaced. Paths relative to the
// current directory may be given with AT_FDCWD.
bool LinkThenUnlink(int fromFolder, const std::string& from, int toFolder, const std::string& to);
inline bool LinkThenUnlink(const std::string& from, const std::string& to) {
  return LinkThenUnlink(AT_FDCWD, from, AT_FDCWD, to);
}

// For tests: with `on`, copies are written into the named temporary file
// that file systems without O_TMPFILE get, as if this one had none.
void UseNamedTemporariesForTesting(bool on) noexcept;

// Writes all `size` bytes to `fd`, going on after short writes and EINTR.
void WriteFully(int fd, const char* data, std::size_t size);

}  // namespace platform::native
