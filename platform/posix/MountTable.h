/// \file
/// The mounted file systems as Linux lists them in /proc/self/mountinfo,
/// and what the component's drives make of them. Everything here is a pure
/// function of texts and numbers; Drives.cpp asks the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

/// One line of mountinfo:
///   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
///   id parent maj:min root mount-point options [optional fields] - type source super-options
struct MountEntry {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::string root;        // the folder of the file system seen at the mount point
  std::string mountPoint;  // absolute, its escapes undone
  std::string type;        // "ext4", "tmpfs", "fuse.sshfs"
  std::string source;      // "/dev/sda1", "server:/export", "tmpfs"
};

/// The entries of a mountinfo text, in its order. The escapes the kernel
/// writes (a backslash and three octal digits: "\040" for a blank, "\011",
/// "\012", "\134" for the backslash itself) are undone in the root, the
/// mount point and the source. Any number of optional fields may stand
/// before the " - " separator. A line that does not have this form is
/// passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

/// `field` with each "\ooo" escape undone; a backslash not followed by three
/// octal digits stays as it is.
std::string UnescapeOctal(std::string_view field);

/// A label as udev writes it in a link name of /dev/disk/by-label, with each
/// "\xHH" escape undone ("My\x20Disk" is "My Disk").
std::string UnescapeUdevLabel(std::string_view name);

/// The indexes of the entries that can be reached: for each mount point the
/// last one mounted there, and none that a later mount on a folder above it
/// covers (unless it is mounted inside that later one). In the order of
/// `entries`.
std::vector<std::size_t> VisibleMounts(const std::vector<MountEntry>& entries);

/// True when `prefix` is `path` or a folder above it, component by
/// component ("/a" holds "/a/b", not "/ab"); both normalised and absolute.
bool HoldsPath(std::string_view prefix, std::string_view path) noexcept;

/// The entry (an index into `entries`, among `visible`) that holds the
/// normalised absolute `path`, whose device is major:minor (as stat reports
/// it for the path, links followed): among the mounts of that device, the
/// one with the longest mount point above the path, else the first of that
/// device (a link led to it); else, where no mount has that device (a btrfs
/// subvolume reports a device of its own), the one with the longest mount
/// point above the path. -1 when none holds it.
std::ptrdiff_t HolderOf(const std::vector<MountEntry>& entries,
                        const std::vector<std::size_t>& visible, std::string_view path,
                        std::uint32_t major, std::uint32_t minor);

/// File systems that hold no one's files (proc, sysfs, cgroup, devpts,
/// debugfs, ...): they are left out of the Drives collection.
bool IsPseudoFileSystem(std::string_view type) noexcept;

/// What the block device below a mount says of its medium.
enum class Medium { kNone, kFixed, kRemovable };

/// The DriveType of a mount of `type` over `medium`:
///   Network 3   nfs, nfs4, cifs, smb3, smbfs, ncpfs, afs, coda, ceph,
///               glusterfs, lustre, 9p, davfs, and fuse.sshfs and the like
///   RamDisk 5   tmpfs, ramfs
///   CDRom 4     iso9660, udf
///   Removable 1 a block device whose removable flag is 1
///   Fixed 2     any other block device; without one, a file system kept on
///               disks (ext2/3/4, xfs, btrfs, zfs, overlay, ...)
///   Unknown 0   anything else (the pseudo file systems among them)
std::int32_t DriveTypeOf(std::string_view type, Medium medium) noexcept;

/// True for the file systems of other machines (DriveTypeOf gives Network).
bool IsNetworkFileSystem(std::string_view type) noexcept;

}  // namespace platform::posix
