// The drives of the native component: the mounted file systems of this
// machine, read through the component.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/posix/MountTable.h"
#include "platform/registry/ObjectFactory.h"
#include "testsupport/Failures.h"
#include "testsupport/TempFolder.h"

namespace zk_test {
namespace {

using platform::Ref;

Ref<platform::FileSystem> Native() {
  return platform::CreateObject(platform::kFileSystemObjectName);
}

// Reads every member of `drive`; a failure fails the test.
void ReadEveryMember(platform::Drive& drive) {
  const std::string path = drive.Path();
  SCOPED_TRACE(path);
  EXPECT_EQ(drive.DriveLetter(), "");
  EXPECT_TRUE(drive.IsReady());
  const std::int32_t type = drive.DriveType();
  EXPECT_GE(type, platform::drivetype::kUnknown);
  EXPECT_LE(type, platform::drivetype::kRamDisk);
  EXPECT_FALSE(drive.FileSystem().empty());
  const std::int64_t total = drive.TotalSize();
  const std::int64_t free = drive.FreeSpace();
  const std::int64_t available = drive.AvailableSpace();
  EXPECT_GE(available, 0);
  EXPECT_LE(available, free);
  EXPECT_LE(free, total);
  static_cast<void>(drive.SerialNumber());
  static_cast<void>(drive.VolumeName());
  if (type == platform::drivetype::kNetwork) {
    EXPECT_FALSE(drive.ShareName().empty());
  } else {
    EXPECT_EQ(drive.ShareName(), "");
  }
  EXPECT_EQ(drive.RootFolder()->Path(), path);
}

TEST(NativeDrives, EveryDriveOfThisMachineIsReadWithoutFailure) {
  const Ref<platform::DriveCollection> drives = Native()->Drives();
  ASSERT_GT(drives->Count(), 0);
  bool root = false;
  for (const Ref<platform::Drive> drive : *drives) {
    ReadEveryMember(*drive);
    const std::string path = drive->Path();
    root = root || path == "/";
    EXPECT_EQ(drives->Item(path)->Path(), path) << "read by name";
    EXPECT_FALSE(platform::posix::IsPseudoFileSystem(drive->FileSystem())) << path;
  }
  EXPECT_TRUE(root) << "the root file system is a drive";
}

TEST(NativeDrives, NamesOfDrives) {
  const Ref<platform::FileSystem> fs = Native();
  TempFolder tmp("zk-drives");
  struct Case {
    std::string driveName;
    int failure;  // of GetDrive; DriveExists is true exactly for 0
    std::string path;
  };
  const Case cases[] = {
      {"/", 0, "/"},
      {"//", 0, "/"},
      {"/proc/", 0, "/proc"},  // a pseudo file system is no member of Drives, but a drive
      {"/proc/self/..", 0, "/proc"},
      {tmp.Path(), 68, ""},  // a folder, but no mount point
      {"/no/such/folder", 68, ""},
      {"", 5, ""},
      {std::string("/\0x", 3), 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driveName);
    EXPECT_EQ(fs->DriveExists(c.driveName), c.failure == 0);
    Ref<platform::Drive> drive;
    EXPECT_EQ(FailureOf([&] { drive = fs->GetDrive(c.driveName); }), c.failure);
    if (c.failure == 0) {
      EXPECT_EQ(drive->Path(), c.path);
    }
  }
  const Ref<platform::DriveCollection> drives = fs->Drives();
  EXPECT_EQ(FailureOf([&] { drives->Item("/proc"); }), 68) << "not in the collection";
  EXPECT_EQ(FailureOf([&] { drives->Item(""); }), 5);
  EXPECT_EQ(FailureOf([&] { drives->Item(drives->Count()); }), 5);
  EXPECT_EQ(FailureOf([&] { drives->Item(-1); }), 5);
}

TEST(NativeDrives, TheDriveOfAFileAndOfAFolder) {
  const Ref<platform::FileSystem> fs = Native();
  TempFolder tmp("zk-drives");
  fs->OpenTextFile(tmp.P("f.txt"), platform::iomode::kForWriting, true)->Close();
  const std::string folderDrive = fs->GetFolder(tmp.Path())->Drive()->Path();
  EXPECT_TRUE(platform::posix::HoldsPath(folderDrive, tmp.Path())) << folderDrive;
  EXPECT_EQ(fs->GetFile(tmp.P("f.txt"))->Drive()->Path(), folderDrive);
  EXPECT_EQ(fs->GetFolder("/")->Drive()->Path(), "/");
  EXPECT_EQ(fs->GetFolder("/proc/self")->Drive()->Path(), "/proc");
  EXPECT_EQ(fs->GetFolder("/proc/self")->Drive()->DriveType(), platform::drivetype::kUnknown);
}

// A tmpfs mounted in a mount namespace of this process's own, where the
// system lets it (root, or a user namespace).
class MountedDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "no mount namespace of its own here";
    }
    point_ = tmp_.P("my disk\\x");
    ASSERT_EQ(::mkdir(point_.c_str(), 0700), 0);
    if (::mount("zk-ram", point_.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
  }
  void TearDown() override {
    if (!point_.empty()) ::umount2(point_.c_str(), MNT_DETACH);
  }

  TempFolder tmp_{"zk-drives"};
  std::string point_;
};

TEST_F(MountedDrive, AMountPointWithABlankAndABackslash) {
  const Ref<platform::FileSystem> fs = Native();
  ASSERT_TRUE(fs->DriveExists(point_));
  const Ref<platform::Drive> drive = fs->Drives()->Item(point_);
  EXPECT_EQ(drive->Path(), point_);
  EXPECT_EQ(drive->DriveType(), platform::drivetype::kRamDisk);
  EXPECT_EQ(drive->FileSystem(), "tmpfs");
  EXPECT_EQ(drive->TotalSize(), 1024 * 1024);
  EXPECT_EQ(fs->GetFolder(point_)->Drive()->Path(), point_);
  EXPECT_EQ(drive->RootFolder()->Path(), point_);
}

TEST_F(MountedDrive, ADriveIsBoundToItsMountAndAsksAnew) {
  const Ref<platform::FileSystem> fs = Native();
  const Ref<platform::Drive> drive = fs->GetDrive(point_);
  const std::int64_t before = drive->FreeSpace();
  fs->OpenTextFile(point_ + "/fill", platform::iomode::kForWriting, true)
      ->Write(std::string(256 * 1024, 'x'));
  EXPECT_LT(drive->FreeSpace(), before) << "read anew";
  ASSERT_EQ(::umount2(point_.c_str(), MNT_DETACH), 0);
  // The folder is still there, but no drive is mounted on it.
  EXPECT_FALSE(fs->DriveExists(point_));
  for (const auto& read : std::initializer_list<std::function<void()>>{
           [&] { drive->Path(); }, [&] { drive->DriveType(); }, [&] { drive->IsReady(); },
           [&] { drive->FreeSpace(); }, [&] { drive->TotalSize(); }, [&] { drive->VolumeName(); },
           [&] { drive->RootFolder(); }}) {
    EXPECT_EQ(FailureOf(read), 68);
  }
  point_.clear();
}

// A drive read in one mount namespace answers from the table of the
// namespace the process is in at each read: moved to a copy of it where the
// drive is unmounted, the drive is gone (68).
TEST(DrivesOfANamespace, AMoveToAnotherNamespaceIsSeenAtTheNextRead) {
  TempFolder tmp{"zk-drives"};
  const std::string point = tmp.P("mounted");
  ASSERT_EQ(::mkdir(point.c_str(), 0700), 0);
  const int first = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("zk-ram", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
    ::close(first);
    GTEST_SKIP() << "no mount namespace of its own here";
  }
  const Ref<platform::FileSystem> fs = Native();
  const Ref<platform::Drive> drive = fs->GetDrive(point);
  EXPECT_EQ(drive->FileSystem(), "tmpfs");
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(::umount2(point.c_str(), MNT_DETACH), 0);
  EXPECT_EQ(FailureOf([&] { drive->FileSystem(); }), 68) << "unmounted in the namespace it is in";
  ASSERT_EQ(::setns(first, CLONE_NEWNS), 0);
  ::close(first);
}

}  // namespace
}  // namespace zk_test
