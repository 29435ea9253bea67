// The text streams of the Windows component, with the contracts of the
// Linux component's: the file's bytes as they are (UTF-8 text, no
// byte-order mark), ReadLine ends a line at LF or CR LF (a lone CR is part
// of the line), WriteLine writes CR LF. Reads go through a buffer that only
// gives bytes out once a whole reply is there, so a read the system refuses
// consumes nothing. Writes are buffered; a write the system refuses is
// reported by the member that passes bytes on, or at the latest by Close,
// and the bytes stay pending. A stream released without Close writes what it
// holds. After Close every member but Close fails with 52.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace platform::win32 {

// Opens the file at the full path `full` (made by CheckedPath, so a
// reserved device name never gets here) in `ioMode` (1 read, 2 write:
// emptied, 8 append), making it when it is missing and `create` is true.
//   - a bad mode: 5
//   - a missing file without create: 53 (76 when its folder is missing)
//   - a missing folder with create: 76 (68 for a drive that is not there)
//   - a folder: 70; a file held open without sharing: 70
//   - a device, a pipe or anything else that is not a file of a disk: 75,
//     refused before it is opened where its path says so ("\\.\")
//   - for writing, a link planted by another user (CheckLinkOwner): 70
Ref<TextStream> OpenTextStream(const std::wstring& full, std::int32_t ioMode, bool create);

}  // namespace platform::win32
