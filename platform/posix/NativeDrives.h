/// \file
/// The drives of the native component on Linux: the mounted file systems of
/// /proc/self/mountinfo (MountTable.h), their space from statvfs, their id
/// from statfs, the removable flag of their block device from /sys and
/// their label from /dev/disk/by-label. docs/component.md, "Drives", gives
/// each member's meaning.
#pragma once

#include <memory>

#include "platform/core/DrivePrimitives.h"

namespace platform::posix {

/// A drive is known by its mount point. The Drives collection holds every
/// reachable mount except those of the pseudo file systems (proc, sysfs,
/// cgroup, ...); GetDrive takes those too.
std::unique_ptr<core::DrivePrimitives> MakeNativeDrives();

}  // namespace platform::posix
