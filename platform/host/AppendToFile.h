/// \file
/// Appending to a text file in one piece, as the error log needs it. Defined
/// by the host's target (platform/host/posix/AppendToFile.cpp on Linux).
#pragma once

#include <string>
#include <string_view>

#include "zk_platform_export.h"

namespace platform {

/// Appends `bytes` to the file at `path` in a single write, creating the file
/// when it is missing; the file is open only for this call and not locked, so
/// appends of concurrent writers never interleave. Returns false on any
/// failure (nothing or, on a full disk, only part was written).
/// On POSIX the file is made with mode 0600, and only a regular file with one
/// name is written: a symbolic link at `path` is not followed (O_NOFOLLOW), a
/// pipe or device is not waited on, a hard link is refused, and in a sticky,
/// world-writable folder so is a file owned by neither the caller nor the
/// folder's owner. Nothing is written then, and false is returned.
ZK_PLATFORM_EXPORT bool AppendToFile(const std::string& path, std::string_view bytes) noexcept;

}  // namespace platform
