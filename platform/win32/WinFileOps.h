/// \file
/// The file-system work behind the Windows primitives (WinPrimitives.h), on
/// full paths (host/win32/WinPaths.h). Every function throws platform::Failure with the
/// numbers of host/win32/WinError.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/core/Primitives.h"
#include "platform/host/win32/WinApi.h"

namespace platform::win32 {

/// The owner of one handle of the system.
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
  /// Closes the handle; false when the system reports a failure.
  bool Close() noexcept {
    if (!*this) return true;
    const BOOL ok = CloseHandle(Release());
    return ok != 0;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

/// What a path names (core's one kind of entry). Looks that follow links
/// (symbolic links, junctions) never give kLink; a file is a file of a disk;
/// devices are kOther, neither file nor folder.
using core::EntryKind;

/// The status of an entry with the system's attributes (FILE_ATTRIBUTE_*).
struct Status : core::Status {
  DWORD attributes = 0;
};

/// The status of `full` after following links, read anew. Returns false
/// when it is not there (nor its folder, drive or share); fails where the
/// system refuses to answer (70 for access denied).
bool StatusOf(const std::wstring& full, Status& status);
EntryKind Probe(const std::wstring& full);

/// Raises the failure for a file `full` that is not there, as `call` found
/// with `error`: 53, or 76 when its folder is missing too (68 for a drive
/// that is not there).
[[noreturn]] void RaiseFileMissing(const std::wstring& full, std::string_view call,
                                   DWORD error = ERROR_FILE_NOT_FOUND);

/// The names of the entries of the folder `full` that are of `kind` (after
/// following links) and that the system's wildcard matching takes for
/// `pattern` ("*.*" takes names without a dot too; short names match as
/// well), sorted by name without regard to case. The caller holds the folder.
/// No match is an empty list.
std::vector<std::wstring> ListFolder(const std::wstring& full, EntryKind kind,
                                     const std::wstring& pattern = L"*");

/// Copies the file `source` to the path `destination` with CopyFileExW into
/// a temporary file beside the destination, which then takes the
/// destination's name (MoveFileExW), so that a destination is never
/// half-written and an interrupted copy leaves no temporary behind. An
/// existing destination is replaced only with `overwrite` (else 58) and not
/// when it is read-only (70); the source itself, by any name, is 70. With
/// `read`, what the source was when it was held for the copy.
void CopyOne(const std::wstring& source, const std::wstring& destination, bool overwrite,
             BY_HANDLE_FILE_INFORMATION* read = nullptr);

/// Moves the file `source` to `destination` (MoveFileExW with
/// MOVEFILE_COPY_ALLOWED, never MOVEFILE_REPLACE_EXISTING): an existing
/// destination, the source itself included, is 58.
void MoveOne(const std::wstring& source, const std::wstring& destination);

/// The full short (8.3) path of `full`, with the long name of every
/// component that has no short name.
std::wstring ShortPathOf(const std::wstring& full);

/// The name of `full` as the folder holding it spells it.
std::wstring StoredName(const std::wstring& full);

/// Refuses (70) to write through the link that `full` names when another
/// user planted it: a symbolic link or junction is followed only when its
/// owner is the caller, or the owner of the folder that holds it. Does
/// nothing when `full` is not a link or not there.
void CheckLinkOwner(const std::wstring& full);

/// Converts a FILETIME (UTC) to the interface's instant.
DateTime FromFileTime(const FILETIME& ft) noexcept;

}  // namespace platform::win32
