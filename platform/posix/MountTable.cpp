#include "platform/posix/MountTable.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "platform/api/FileSystem.h"

namespace platform::posix {
namespace {

bool IsOctal(char c) noexcept { return c >= '0' && c <= '7'; }

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The whole text must be the number: "12x" gives false, though `out` already holds 12 by then. A
// value too large for `Number` fails too.
template <class Number>
bool ParseNumber(std::string_view text, Number& out) noexcept {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The fields of one line, split at each blank (the kernel escapes blanks
// inside a field).
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // `start` may equal the size, so a trailing blank gives a last empty field, and an empty line
  // gives one empty field.
  while (start <= line.size()) {
    const std::size_t cut = line.find(' ', start);
    if (cut == std::string_view::npos) {
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, cut - start));
    start = cut + 1;
  }
  return fields;
}

// On false, `entry` may be partly filled, so the caller has to drop it.
bool ParseLine(std::string_view line, MountEntry& entry) {
  const std::vector<std::string_view> fields = Fields(line);
  // Six fixed fields, the separator, the type and the source.
  if (fields.size() < 9) return false;
  // Optional fields begin at index 6, after the mount options, so a "-" in an earlier field is not
  // taken for the separator. With the one optional field "master:1", the separator is at 7, the
  // type at 8 and the source at 9.
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  // This also catches a line without a separator, where the search stopped at the end.
  if (separator + 2 >= fields.size()) return false;
  const std::string_view devices = fields[2];
  const std::size_t colon = devices.find(':');
  if (colon == std::string_view::npos) return false;
  if (!ParseNumber(fields[0], entry.id) || !ParseNumber(fields[1], entry.parent) ||
      !ParseNumber(devices.substr(0, colon), entry.major) ||
      !ParseNumber(devices.substr(colon + 1), entry.minor)) {
    return false;
  }
  // Escapes are undone only after the split, or a blank inside a path would cut its field in two.
  entry.root = UnescapeOctal(fields[3]);
  entry.mountPoint = UnescapeOctal(fields[4]);
  entry.type = std::string(fields[separator + 1]);
  entry.source = UnescapeOctal(fields[separator + 2]);
  return !entry.mountPoint.empty() && entry.mountPoint.front() == '/' && !entry.type.empty();
}

// Whether the entry at `above` is the parent, or a parent's parent, of the
// one at `below`, by their ids (`index` maps an id to its entry). The walk
// takes as many steps as the table has entries at most, even where ids
// repeat or form a loop.
bool IsAncestor(const std::vector<MountEntry>& entries,
                const std::unordered_map<std::uint64_t, std::size_t>& index, std::size_t above,
                std::size_t below) {
  std::uint64_t id = entries[below].parent;
  for (std::size_t steps = 0; steps < entries.size(); ++steps) {
    if (id == entries[above].id) return true;
    const auto next = index.find(id);
    // The top of the tree names a parent that is not in the table, or itself; either ends the
    // walk.
    if (next == index.end() || entries[next->second].parent == id) return false;
    id = entries[next->second].parent;
  }
  return false;
}

bool Among(std::string_view type, std::initializer_list<std::string_view> names) noexcept {
  return std::find(names.begin(), names.end(), type) != names.end();
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a final newline `end` is npos, and substr then takes all that is left.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    MountEntry entry;
    if (ParseLine(line, entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

std::string UnescapeOctal(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. "\400" would give 256, which no byte holds,
      // so it stays as text.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (value <= 0xFF) {
        out.push_back(static_cast<char>(value));
        // With the loop's own step this passes the whole escape. What it produced is not read
        // again: "\134040" becomes the four characters "\040", not a blank.
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

std::string UnescapeUdevLabel(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const int high = HexValue(name[i + 2]);
      const int low = HexValue(name[i + 3]);
      if (high >= 0 && low >= 0) {
        // "\x20" gives 2 * 16 + 0 = 32, a blank.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 3;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

bool HoldsPath(std::string_view prefix, std::string_view path) noexcept {
  // The root already ends in the slash that the last test looks for after the prefix: for "/a"
  // that test would see "a" and fail.
  if (prefix == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, prefix.size()) != prefix) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

std::vector<std::size_t> VisibleMounts(const std::vector<MountEntry>& entries) {
  std::unordered_map<std::uint64_t, std::size_t> index;
  // emplace keeps the first entry where an id repeats.
  for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].id, i);
  std::vector<std::size_t> visible;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool covered = false;
    for (std::size_t later = i + 1; later < entries.size() && !covered; ++later) {
      // A later mount on the same point always covers. One on a folder above covers unless it is
      // an ancestor: with "/a/b" listed before "/a", "/a/b" stays visible only if its chain of
      // parents leads to the later "/a".
      covered = HoldsPath(entries[later].mountPoint, entries[i].mountPoint) &&
                !(entries[later].mountPoint != entries[i].mountPoint &&
                  IsAncestor(entries, index, later, i));
    }
    if (!covered) visible.push_back(i);
  }
  return visible;
}

std::ptrdiff_t HolderOf(const std::vector<MountEntry>& entries,
                        const std::vector<std::size_t>& visible, std::string_view path,
                        std::uint32_t major, std::uint32_t minor) {
  std::ptrdiff_t byDevice = -1;
  std::ptrdiff_t firstOfDevice = -1;
  std::ptrdiff_t byPath = -1;
  const auto longer = [&](std::ptrdiff_t best, std::size_t i) {
    return best < 0 ||
           entries[i].mountPoint.size() > entries[static_cast<std::size_t>(best)].mountPoint.size();
  };
  for (const std::size_t i : visible) {
    const MountEntry& e = entries[i];
    const bool device = e.major == major && e.minor == minor;
    const bool above = HoldsPath(e.mountPoint, path);
    const auto index = static_cast<std::ptrdiff_t>(i);
    if (device && firstOfDevice < 0) firstOfDevice = index;
    if (device && above && longer(byDevice, i)) byDevice = index;
    if (above && longer(byPath, i)) byPath = index;
  }
  if (byDevice >= 0) return byDevice;
  if (firstOfDevice >= 0) return firstOfDevice;
  return byPath;
}

bool IsPseudoFileSystem(std::string_view type) noexcept {
  return Among(
      type, {"proc",    "sysfs",       "cgroup", "cgroup2",    "devpts", "devtmpfs",  "debugfs",
             "tracefs", "securityfs",  "pstore", "bpf",        "mqueue", "hugetlbfs", "configfs",
             "fusectl", "binfmt_misc", "autofs", "rpc_pipefs", "nsfs",   "efivarfs",  "selinuxfs",
             "nfsd",    "rootfs",      "sockfs", "pipefs",     "cpuset"});
}

bool IsNetworkFileSystem(std::string_view type) noexcept {
  if (Among(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "ceph",
                   "glusterfs", "lustre", "9p", "davfs"})) {
    return true;
  }
  // FUSE file systems name their kind after the dot.
  if (type.substr(0, 5) == "fuse.") {
    // "fuse.sshfs" is looked up as "sshfs". "fuseblk" has no dot, so it does not get here and is
    // not a network type.
    return Among(type.substr(5), {"sshfs", "glusterfs", "s3fs", "rclone", "davfs", "davfs2",
                                  "cephfs", "gcsfuse", "smbnetfs", "curlftpfs", "goofys"});
  }
  return false;
}

std::int32_t DriveTypeOf(std::string_view type, Medium medium) noexcept {
  if (IsNetworkFileSystem(type)) return drivetype::kNetwork;
  if (type == "tmpfs" || type == "ramfs") return drivetype::kRamDisk;
  if (type == "iso9660" || type == "udf") return drivetype::kCDRom;
  if (medium == Medium::kRemovable) return drivetype::kRemovable;
  if (medium == Medium::kFixed) return drivetype::kFixed;
  if (Among(type, {"ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "overlay", "f2fs", "jfs",
                   "reiserfs", "bcachefs", "nilfs2", "vfat", "exfat", "ntfs", "ntfs3", "fuseblk",
                   "squashfs", "erofs"})) {
    return drivetype::kFixed;
  }
  return drivetype::kUnknown;
}

}  // namespace platform::posix
