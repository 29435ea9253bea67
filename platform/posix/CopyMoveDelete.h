/// \file
/// Copying and moving files, each on names relative to folders
/// opened once (Inspect.h, OpenFolderOnce). Every function throws
/// platform::Failure with the numbers of host/posix/Errno.h.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/posix/Resolve.h"

namespace platform::posix {

/// The operations on one file, each on a name relative to an open folder
/// (OpenFolderOnce): a name is resolved once, by the call that acts on it.
///
/// CopyAt copies the file `source` of `sourceFolder` to `destination` of
/// `destinationFolder` (both files, not folders). The source must be a
/// regular file or a link to one: what is not (a folder, a FIFO, a socket, a
/// device) fails with 53 before anything is opened that could wait. An
/// existing destination is replaced only with `overwrite` (else 58) and only
/// when its owner may write it (else 70); a destination that is the source
/// itself, by any name, fails with 70 and is not touched. The bytes go to a
/// file without a name (O_TMPFILE) in the destination folder, holes of the
/// source kept, which gets its name only when whole: by a link that never
/// replaces, or, with `overwrite`, by a link under a fresh hidden name and a
/// rename over the old file. An interrupted copy, a killed process
/// included, leaves no name behind. Where the file system has no O_TMPFILE,
/// a named temporary file `.zk-XXXXXX` takes its place (removed on any
/// failure, but left behind by a kill). The copy keeps the source's
/// permission bits (CopyMode: without the write bits of group and others
/// where the source is another user's) and modification time. The
/// destination folder must lie in the caller's own place, with nothing on
/// the way that anyone may rename (host/posix/Resolve.h, RequirePlace; looked at once
/// per `placed`, which the caller keeps for the destination folder through
/// one operation), and an entry that another user made there in a
/// world-writable folder is not replaced (70).
void CopyAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination, bool overwrite, CheckedPlace& placed);

/// MoveAt moves the file `source` (a symbolic link moves as the link; a
/// link must lead to a regular file) to `destination`, which it never
/// replaces (58 when it exists). On one file system the move is one atomic
/// rename; across file systems the file is copied as by CopyAt (holes kept,
/// unnamed until whole), given its name without replacing, and only then is
/// the source removed, so a failure leaves the source as it was. The
/// destination folder is checked as CopyAt's is.
void MoveAt(int sourceFolder, const std::string& source, int destinationFolder,
            const std::string& destination, CheckedPlace& placed);

/// Gives the file `from` of `fromFolder` the name `to` of `toFolder` unless
/// `to` exists (then 58): one rename that may not replace, or, where the
/// file system does not offer that, LinkThenUnlink. Returns false, having
/// changed nothing, when `to` is on another file system than `from`.
bool PlaceNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

/// The fallback of PlaceNoReplace: a hard link at `to` (which fails when `to`
/// exists), then the name `from` is removed. Where the file system has no
/// hard links either, a check for `to` followed by a rename; only there can
/// a file made at `to` between the two be replaced. Paths relative to the
/// current directory may be given with AT_FDCWD.
bool LinkThenUnlink(int fromFolder, const std::string& from, int toFolder, const std::string& to);
inline bool LinkThenUnlink(const std::string& from, const std::string& to) {
  return LinkThenUnlink(AT_FDCWD, from, AT_FDCWD, to);
}

/// The permission bits (of `bits`) that a copy of the entry of status `src`
/// gets when it belongs to `owner`: the source's, without the write bits of
/// group and others where `owner` is not the source's owner. Whoever could
/// write the original, its owner among them, must not be able to write a
/// copy that belongs to someone else: root's copy of nobody's 0666 file is
/// 0644, not a file of root's that nobody may append to.
mode_t CopyMode(const struct stat& src, uid_t owner, mode_t bits) noexcept;

/// For tests: with `on`, copies are written into the named temporary file
/// that file systems without O_TMPFILE get, as if this one had none.
void UseNamedTemporariesForTesting(bool on) noexcept;

/// Writes all `size` bytes to `fd`, going on after short writes and EINTR;
/// `path` is the file's, named in the cause of a failure.
void WriteFully(int fd, const char* data, std::size_t size, std::string_view path = {});

/// The copy of one file of a tree (CopyFolder, MoveFolder): as CopyAt, but
/// `source` must be the regular file itself (a symbolic link there is 53,
/// never followed); without `overwrite` any existing entry is 58 (the source
/// itself too); and, with `keepOwner`, the copy gets the source's owner
/// (where the caller may give it) and its set-id bits with its mode, after
/// the data, and its access time too. `src` gets the status of the source
/// as it was opened, and `copy` (where given) that of the copy of a source
/// with other names (the walk links those to it). A source
/// with other names (hard links) is copied only with `otherNamesToo`:
/// without, false comes back, having made nothing. A fresh name
/// `.zk-XXXXXX` for a file or folder of the component's own that is not
/// whole yet.
bool CopyTreeFileAt(int sourceFolder, const std::string& source, int destinationFolder,
                    const std::string& destination, bool overwrite, bool keepOwner,
                    bool otherNamesToo, struct stat& src, struct stat* copy);
std::string FreshHiddenName();

}  // namespace platform::posix
