// The file-system work behind the Windows primitives (WinPrimitives.h), on
// full paths (WinPaths.h). Every function throws platform::Failure with the
// numbers of WinError.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/core/Primitives.h"
#include "platform/win32/WinApi.h"

namespace platform::win32 {

// The owner of one handle of the system.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) noexcept : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) {
      Close();
      h_ = o.Release();
    }
    return *this;
  }
  ~UniqueHandle() { Close(); }
  explicit operator bool() const noexcept { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const noexcept { return h_; }
  HANDLE Release() noexcept {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes the handle; false when the system reports a failure.
  bool Close() noexcept {
    if (!*this) return true;
    const BOOL ok = CloseHandle(Release());
    return ok != 0;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// What a path names after following links (symbolic links, junctions).
// A file is a file of a disk; devices are kOther, neither file nor folder.
using core::Kind;

// The status of an entry with the system's attributes (FILE_ATTRIBUTE_*).
struct Status : core::Status {
  DWORD attributes = 0;
};

// The status of `full` after following links, read anew. Returns false
// when it is not there (nor its folder, drive or share); fails where the
// system refuses to answer (70 for access denied).
bool StatusOf(const std::wstring& full, Status& status);
Kind Probe(const std::wstring& full);

// Raises the failure for a file `full` that is not there, as `call` found
// with `error`: 53, or 76 when its folder is missing too (68 for a drive
// that is not there).
[[noreturn]] void RaiseFileMissing(const std::wstring& full, std::string_view call,
                                   DWORD error = ERROR_FILE_NOT_FOUND);

// Opens the folder `full` (following links) to hold it for the length of
// an operation over its entries, without letting it be deleted or renamed
// (no delete sharing), so that the folder cannot be swapped for another (or
// for a link) while the operation runs. An empty handle where it is not
// there or is no folder; fails where the system refuses it otherwise (70
// ...).
// With an empty handle the thread's last error is the system's answer
// (0 where it opened what is no folder).
UniqueHandle HoldFolder(const std::wstring& full);

// The names of the entries of the folder `full` that are of `kind` (after
// following links) and that the system's wildcard matching takes for
// `pattern` ("*.*" takes names without a dot too; short names match as
// well), sorted by name without regard to case. The caller holds the folder
// (HoldFolder). No match is an empty list.
std::vector<std::wstring> ListFolder(const std::wstring& full, Kind kind,
                                     const std::wstring& pattern = L"*");

// The entries of the folder `full` as a walk over a tree sees them: its
// folders and files; a link (symbolic link, junction) is left out.
// False when the folder is not there (any more); fails where it cannot be
// read (70).
bool ReadTreeEntries(const std::wstring& full, std::vector<core::TreeEntry>& entries);

// Copies the file `source` to the path `destination` with CopyFileExW into
// a temporary file beside the destination, which then takes the
// destination's name (MoveFileExW), so that a destination is never
// half-written and an interrupted copy leaves no temporary behind. An
// existing destination is replaced only with `overwrite` (else 58) and not
// when it is read-only (70); the source itself, by any name, is 70.
void CopyOne(const std::wstring& source, const std::wstring& destination, bool overwrite);

// Moves the file `source` to `destination` (MoveFileExW with
// MOVEFILE_COPY_ALLOWED, never MOVEFILE_REPLACE_EXISTING): an existing
// destination, the source itself included, is 58.
void MoveOne(const std::wstring& source, const std::wstring& destination);

// Deletes the file `path`; a read-only one only with `force` (else 70).
void DeleteOne(const std::wstring& path, bool force);

// Whether DeleteOne(path, false) would refuse `path` as read-only.
bool IsReadOnly(const std::wstring& path);

// The full short (8.3) path of `full`, with the long name of every
// component that has no short name.
std::wstring ShortPathOf(const std::wstring& full);

// The name of `full` as the folder holding it spells it.
std::wstring StoredName(const std::wstring& full);

// Refuses (70) to write through the link that `full` names when another
// user planted it: a symbolic link or junction is followed only when its
// owner is the caller, or the owner of the folder that holds it. Does
// nothing when `full` is not a link or not there.
void CheckLinkOwner(const std::wstring& full);

// Converts a FILETIME (UTC) to the interface's instant.
DateTime FromFileTime(const FILETIME& ft) noexcept;

}  // namespace platform::win32
