// The file-system work behind the native component's members, on normalised
// absolute paths (see Paths.h). Every function throws platform::Failure with
// the numbers of Errno.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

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

// Copies the file `source` to the path `destination` (both files, not
// folders). An existing destination is replaced only with `overwrite` (else
// 58) and only when its owner may write it (else 70); a destination that is
// the source itself, by any name, fails with 70 and is not touched. The
// bytes go to a temporary file beside the destination, which then takes the
// destination's name in one rename, so an existing destination is never
// half-written; on any failure the temporary file is removed. The copy
// keeps the source's permission bits and modification time.
void CopyOne(const std::string& source, const std::string& destination, bool overwrite);

// Moves the file `source` (a symbolic link moves as the link) to the path
// `destination`, which it never replaces (58 when it exists). On one file
// system the move is one atomic rename; across file systems the file is
// copied beside the destination, linked into place and only then is the
// source removed, so a failure leaves the source as it was.
void MoveOne(const std::string& source, const std::string& destination);

// Deletes the file `path` (a symbolic link is removed, not its target). A
// file without write permission for its owner goes only with `force`, else
// 70. A folder fails with 53.
void DeleteOne(const std::string& path, bool force);

// Whether DeleteOne(path, false) would refuse `path` as read-only.
bool IsReadOnly(const std::string& path);

// Gives the file `from` the name `to` unless `to` exists (then 58): one
// rename that may not replace, or, where the file system does not offer
// that, LinkThenUnlink. Returns false, having changed nothing, when `to` is
// on another file system than `from`.
bool PlaceNoReplace(const std::string& from, const std::string& to);

// The fallback of PlaceNoReplace: a hard link at `to` (which fails when `to`
// exists), then the name `from` is removed. Where the file system has no
// hard links either, a check for `to` followed by a rename; only there can
// a file made at `to` between the two be replaced.
bool LinkThenUnlink(const std::string& from, const std::string& to);

// Writes all `size` bytes to `fd`, going on after short writes and EINTR.
void WriteFully(int fd, const char* data, std::size_t size);

}  // namespace platform::native
