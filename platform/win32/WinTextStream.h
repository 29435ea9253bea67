/// \file
/// Opening a file of the Windows component for a text stream: the handle's
/// channel (HandleChannel) under the one stream of every component
/// (platform/core/BufferedTextStream.h), whose contract platform/api/FileSystem.h
/// states.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/ByteChannel.h"

namespace platform::win32 {

/// Opens the file at the full path `full` (made by CheckedPath, so a
/// reserved device name never gets here) in `ioMode` (1 read, 2 write:
/// emptied, 8 append), making it when it is missing and `create` is true,
/// and returns its channel.
///   - a bad mode: 5
///   - a missing file without create: 53 (76 when its folder is missing)
///   - a missing folder with create: 76 (68 for a drive that is not there)
///   - a folder: 70; a file held open without sharing: 70
///   - a device, a pipe or anything else that is not a file of a disk: 53,
///     refused before it is opened where its path says so ("\\.\")
///   - in every mode, a link on the way or a final one that the trust rule
///     does not follow (host/win32/WinResolve.h): 70, nothing opened,
///     emptied or made
/// The file is opened through the resolver (OpenResolved); a file that must
/// be new (core::kNewFileOnly) is made as itself, never through a final
/// link (58).
std::unique_ptr<core::ByteChannel> OpenFileChannel(const std::wstring& full, std::int32_t ioMode,
                                                   bool create);

}  // namespace platform::win32
