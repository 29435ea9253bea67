// The text streams of the native component.
//
// A stream reads or writes the file's bytes as they are (UTF-8 text, no
// byte-order mark) through a buffer of its own, so that reading or writing
// a line costs no system call of its own. ReadLine ends a line at LF or at
// CR LF; a CR that no LF follows is part of the line.
//
// Writes are buffered: a write that the file system refuses is reported by
// the member that passes the bytes on (a Write, WriteLine or
// WriteBlankLines that fills the buffer) or, at the latest, by Close. Bytes
// that could not be written stay in the buffer and are tried again by the
// next member that passes bytes on; nothing is dropped without a failure
// having been reported. A stream released without Close writes what it
// still holds; a failure then cannot be reported and is lost.
//
// A reading member that fails for any reason but the end of the stream (62)
// breaks the stream: what it had taken from the file is gone, so every later
// reading member fails with the same number (Close still closes). No read
// ever hands out the rest of a line as if it were a whole line.
//
// After Close, every member but Close fails with 52; a second Close does
// nothing. Reading members on a stream opened for writing, and writing
// members on one opened for reading, fail with 54.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace platform::posix {

// Opens the file at the normalised absolute path `abs` (Paths.h) in
// `ioMode` (iomode::kForReading, kForWriting: emptied, kForAppending),
// making it empty when it is missing and `create` is true. The folder is
// opened once and the name looked at and opened relative to it, so the
// checks below hold for the file that is opened.
//   - a bad mode: 5
//   - a missing file without create: 53 (76 when its folder is missing)
//   - a missing folder with create: 76
//   - a folder: 70
//   - what is not a regular file (a pipe, a socket, a device), also through
//     a link: 53, without waiting for a peer and before anything is read
//   - a symbolic link in a sticky, world-writable folder whose owner is
//     neither the folder's owner nor the caller (the kernel's
//     protected_symlinks rule, applied whatever the kernel's setting): 70,
//     and nothing is opened, emptied or made
//   - a dangling link: 53 without create; with create 58, since nothing is
//     ever made through a link (the new file is made with O_EXCL)
//   - mode 2 or 8 with create of another user's existing file in a sticky,
//     world-writable folder (the kernel's protected_regular rule): 70
Ref<TextStream> OpenTextStream(const std::string& abs, std::int32_t ioMode, bool create);

}  // namespace platform::posix
