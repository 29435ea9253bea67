// The mount table of Linux as the native component's drives read it:
// mountinfo texts, which mounts can be reached, which one holds a path,
// and the kind of drive each file system makes.
#include "platform/posix/MountTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/FileSystem.h"

namespace platform::posix {
namespace {

TEST(MountInfo, ParsesEachFieldOfALine) {
  const std::vector<MountEntry> entries = ParseMountInfo(
      "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n");
  ASSERT_EQ(entries.size(), 1u);
  const MountEntry& e = entries[0];
  EXPECT_EQ(e.id, 36u);
  EXPECT_EQ(e.parent, 35u);
  EXPECT_EQ(e.major, 98u);
  EXPECT_EQ(e.minor, 0u);
  EXPECT_EQ(e.root, "/mnt1");
  EXPECT_EQ(e.mountPoint, "/mnt2");
  EXPECT_EQ(e.type, "ext3");
  EXPECT_EQ(e.source, "/dev/root");
}

TEST(MountInfo, TableOfLines) {
  struct Case {
    const char* what;
    const char* line;
    bool parsed;
    const char* mountPoint;
    const char* type;
    const char* source;
  };
  const Case cases[] = {
      {"no optional field", "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw", true, "/", "ext4",
       "/dev/vda"},
      {"several optional fields",
       "40 32 8:17 / /media/usb rw shared:7 master:2 propagate_from:3 - vfat /dev/sdb1 rw", true,
       "/media/usb", "vfat", "/dev/sdb1"},
      {"blanks and tabs escaped in the mount point",
       "41 32 8:18 / /media/My\\040Disk\\011x rw - exfat /dev/sdb2 rw", true, "/media/My Disk\tx",
       "exfat", "/dev/sdb2"},
      {"an escaped backslash and newline", "42 32 0:50 / /mnt/a\\134b\\012c rw - tmpfs tmpfs rw",
       true, "/mnt/a\\b\nc", "tmpfs", "tmpfs"},
      {"a backslash that starts no escape stays", "43 32 0:51 / /mnt/a\\9b\\04 rw - tmpfs tmpfs rw",
       true, "/mnt/a\\9b\\04", "tmpfs", "tmpfs"},
      {"a network source with a blank",
       "44 32 0:52 / /mnt/share rw - cifs //server/my\\040share rw,vers=3.0", true, "/mnt/share",
       "cifs", "//server/my share"},
      {"a FUSE type", "45 32 0:53 / /home/u/remote rw - fuse.sshfs u@host:/srv rw", true,
       "/home/u/remote", "fuse.sshfs", "u@host:/srv"},
      {"no super options", "46 32 0:54 / /mnt/x rw - tmpfs none", true, "/mnt/x", "tmpfs", "none"},
      {"a hyphen inside a field is no separator",
       "47 32 0:55 / /mnt/a-b rw,x-gvfs-show - tmpfs tm-p rw", true, "/mnt/a-b", "tmpfs", "tm-p"},
      {"no separator", "48 32 0:56 / /mnt/y rw shared:1 tmpfs tmpfs rw", false, "", "", ""},
      {"nothing after the separator", "49 32 0:57 / /mnt/z rw - tmpfs", false, "", "", ""},
      {"a bad device number", "50 32 0-58 / /mnt/z rw - tmpfs tmpfs rw", false, "", "", ""},
      {"an id that is no number", "5x 32 0:58 / /mnt/z rw - tmpfs tmpfs rw", false, "", "", ""},
      {"a relative mount point", "51 32 0:59 / mnt/z rw - tmpfs tmpfs rw", false, "", "", ""},
      {"an empty line", "", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<MountEntry> entries = ParseMountInfo(c.line);
    ASSERT_EQ(entries.size(), c.parsed ? 1u : 0u);
    if (!c.parsed) continue;
    EXPECT_EQ(entries[0].mountPoint, c.mountPoint);
    EXPECT_EQ(entries[0].type, c.type);
    EXPECT_EQ(entries[0].source, c.source);
  }
}

TEST(MountInfo, BadLinesArePassedOverAndTheRestKept) {
  const std::vector<MountEntry> entries = ParseMountInfo(
      "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
      "garbage\n"
      "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "33 32 0:29 / /tmp rw - tmpfs tmpfs rw");  // no final line end
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].mountPoint, "/proc");
  EXPECT_EQ(entries[1].mountPoint, "/");
  EXPECT_EQ(entries[2].mountPoint, "/tmp");
}

TEST(MountInfo, UdevLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"DATA", "DATA"},         {"My\\x20Disk", "My Disk"},
      {"a\\x2fb", "a/b"},       {"bad\\x2", "bad\\x2"},
      {"bad\\xZZ", "bad\\xZZ"}, {"\\x5cx41", "\\x41"},  // an escaped backslash is not read again
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(UnescapeUdevLabel(name), label) << name;
}

std::vector<std::string> VisiblePoints(const char* text) {
  const std::vector<MountEntry> entries = ParseMountInfo(text);
  std::vector<std::string> points;
  for (const std::size_t i : VisibleMounts(entries)) {
    points.push_back(entries[i].mountPoint + "@" + std::to_string(entries[i].id));
  }
  return points;
}

TEST(MountTable, AMountCoveredByALaterOneCannotBeReached) {
  // /dev/shm twice: the second covers the first. /a/b is covered by a
  // later mount on /a; /a/c was mounted inside that one and stays.
  EXPECT_EQ(VisiblePoints("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "2 1 0:20 / /dev/shm rw - tmpfs tmpfs rw\n"
                          "3 1 0:21 / /dev/shm rw - tmpfs tmpfs rw\n"
                          "4 1 0:22 / /a/b rw - tmpfs tmpfs rw\n"
                          "5 1 0:23 / /a rw - tmpfs tmpfs rw\n"
                          "6 5 0:24 / /a/c rw - tmpfs tmpfs rw\n"
                          "7 1 0:25 / /ab rw - tmpfs tmpfs rw\n"),
            (std::vector<std::string>{"/@1", "/dev/shm@3", "/a@5", "/a/c@6", "/ab@7"}));
}

TEST(MountTable, ParentIdsThatFormALoopEndTheWalk) {
  // /x/y's parents 5 and 6 name each other, and 4 names itself: the walk
  // up from /x/y never meets the later /x, which covers it.
  EXPECT_EQ(VisiblePoints("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "2 5 0:20 / /x/y rw - tmpfs tmpfs rw\n"
                          "5 6 0:23 / /a rw - tmpfs tmpfs rw\n"
                          "6 5 0:24 / /b rw - tmpfs tmpfs rw\n"
                          "3 1 0:21 / /x rw - tmpfs tmpfs rw\n"
                          "4 4 0:22 / /x/z rw - tmpfs tmpfs rw\n"),
            (std::vector<std::string>{"/@1", "/a@5", "/b@6", "/x@3", "/x/z@4"}));
}

TEST(MountTable, HoldsPathGoesByComponents) {
  EXPECT_TRUE(HoldsPath("/", "/"));
  EXPECT_TRUE(HoldsPath("/", "/x"));
  EXPECT_TRUE(HoldsPath("/a", "/a"));
  EXPECT_TRUE(HoldsPath("/a", "/a/b"));
  EXPECT_FALSE(HoldsPath("/a", "/ab"));
  EXPECT_FALSE(HoldsPath("/a/b", "/a"));
}

TEST(MountTable, TheHolderOfAPath) {
  const std::vector<MountEntry> entries = ParseMountInfo(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "3 1 8:2 /u/shared /srv/shared rw - ext4 /dev/sda2 rw\n"
      "4 1 0:40 / /mnt/sub rw - btrfs /dev/sdc1 rw\n");
  const std::vector<std::size_t> visible = VisibleMounts(entries);
  struct Case {
    const char* what;
    const char* path;
    std::uint32_t major, minor;
    std::ptrdiff_t holder;
  };
  const Case cases[] = {
      {"the root", "/etc/passwd", 8, 1, 0},
      {"the longest mount point above it", "/home/u/x", 8, 2, 1},
      {"not a mere prefix of the text", "/homework", 8, 1, 0},
      {"a bind mount of the same device", "/srv/shared/a", 8, 2, 2},
      {"a link into another mount: its device decides", "/etc/link-to-home", 8, 2, 1},
      {"a device no mount reports: the text decides", "/mnt/sub/vol/x", 0, 77, 3},
      {"a path that could not be looked at", "/home/gone", ~0u, ~0u, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HolderOf(entries, visible, c.path, c.major, c.minor), c.holder) << c.what;
  }
  EXPECT_EQ(HolderOf(entries, {1}, "/etc", 8, 1), -1) << "no mount above it";
}

TEST(MountTable, DriveTypes) {
  struct Case {
    const char* type;
    Medium medium;
    std::int32_t driveType;
  };
  const Case cases[] = {
      {"nfs", Medium::kNone, drivetype::kNetwork},
      {"nfs4", Medium::kNone, drivetype::kNetwork},
      {"cifs", Medium::kNone, drivetype::kNetwork},
      {"smb3", Medium::kNone, drivetype::kNetwork},
      {"9p", Medium::kNone, drivetype::kNetwork},
      {"fuse.sshfs", Medium::kNone, drivetype::kNetwork},
      {"tmpfs", Medium::kNone, drivetype::kRamDisk},
      {"ramfs", Medium::kNone, drivetype::kRamDisk},
      {"iso9660", Medium::kRemovable, drivetype::kCDRom},
      {"udf", Medium::kFixed, drivetype::kCDRom},
      {"vfat", Medium::kRemovable, drivetype::kRemovable},
      {"ext4", Medium::kRemovable, drivetype::kRemovable},
      {"ext4", Medium::kFixed, drivetype::kFixed},
      {"btrfs", Medium::kNone, drivetype::kFixed},
      {"overlay", Medium::kNone, drivetype::kFixed},
      {"zfs", Medium::kNone, drivetype::kFixed},
      {"fuse.unknownfs", Medium::kNone, drivetype::kUnknown},
      {"proc", Medium::kNone, drivetype::kUnknown},
      {"cgroup2", Medium::kNone, drivetype::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DriveTypeOf(c.type, c.medium), c.driveType)
        << c.type << " medium " << static_cast<int>(c.medium);
  }
}

TEST(MountTable, PseudoFileSystemsAreNoDrives) {
  for (const char* type : {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "debugfs",
                           "tracefs", "securityfs", "mqueue", "bpf", "fusectl"}) {
    EXPECT_TRUE(IsPseudoFileSystem(type)) << type;
  }
  for (const char* type : {"ext4", "tmpfs", "nfs", "fuse.sshfs", "overlay", "vfat"}) {
    EXPECT_FALSE(IsPseudoFileSystem(type)) << type;
  }
}

}  // namespace
}  // namespace platform::posix
