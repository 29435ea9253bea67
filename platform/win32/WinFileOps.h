/// \file
/// The file-system work behind the Windows primitives (WinPrimitives.h), on
/// full paths (host/win32/WinPaths.h). Every function throws platform::Failure with the
/// numbers of host/win32/WinError.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/FileSystem.h"
#include "platform/core/Primitives.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinHandle.h"

namespace platform::win32 {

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

/// The full short (8.3) path of `full`, with the long name of every
/// component that has no short name.
std::wstring ShortPathOf(const std::wstring& full);

/// The name of `full` as the folder holding it spells it.
std::wstring StoredName(const std::wstring& full);

/// Converts a FILETIME (UTC) to the interface's instant.
DateTime FromFileTime(const FILETIME& ft) noexcept;

}  // namespace platform::win32
