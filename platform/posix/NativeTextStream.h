/// \file
/// The files of the native component's text streams: the careful open of
/// a regular file, and the descriptor's channel that the one stream of the
/// component (platform/core/BufferedTextStream.h, its contract in
/// platform/api/FileSystem.h) reads and writes through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api/FileSystem.h"
#include "platform/core/ByteChannel.h"

namespace platform::posix {

/// Opens, for a text stream, the file at the normalised absolute path `abs` (host/posix/Paths.h) in
/// `ioMode` (iomode::kForReading, kForWriting: emptied, kForAppending),
/// making it empty when it is missing and `create` is true. The folder is
/// opened once and the name looked at and opened relative to it, so the
/// checks below hold for the file that is opened.
///   - a bad mode: 5
///   - a missing file without create: 53 (76 when its folder is missing)
///   - a missing folder with create: 76
///   - a folder: 70
///   - what is not a regular file (a pipe, a socket, a device), also through
///     a link: 53, without waiting for a peer and before anything is read
///   - a symbolic link in a sticky, world-writable folder whose owner is
///     neither the folder's owner nor the caller (the kernel's
///     protected_symlinks rule, applied whatever the kernel's setting): 70,
///     and nothing is opened, emptied or made
///   - a dangling link: 53 without create; with create 58, since nothing is
///     ever made through a link (the new file is made with O_EXCL)
///   - mode 2 or 8, with or without create, of a file that another user
///     (not root) made in a world-writable folder, sticky or not (the
///     kernel's protected_regular rule, in every such folder), or of a file
///     whose folder lies in another user's place (host/posix/Resolve.h, RequirePlace):
///     70, and the file is not emptied
///   - a new file where a folder on the way is world-writable without the
///     sticky bit, or lies in another user's place: 70, nothing made
std::unique_ptr<core::ByteChannel> OpenTextChannel(const std::string& abs, std::int32_t ioMode,
                                                   bool create);

}  // namespace platform::posix
