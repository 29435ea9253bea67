// The conformance suite's cases of drives (Conformance.h): the drive that
// holds the scratch folder, a drive that is not there, texts that name no
// drive, and the collection of the drives.
#include <set>
#include <string>

#include "testsupport/Conformance.h"

namespace zk_test {
namespace {

using namespace platform::err;

}  // namespace

// Drives are compared by Path() throughout, so two lookups agree when they give the same path,
// whether or not they return the same object.
TEST_P(ComponentConformance, DriveOfTheScratchFolder) {
  Put("f.txt", "x");
  const platform::Ref<platform::Drive> drive = fs_->GetFolder(dir_)->Drive();
  ASSERT_TRUE(drive);
  const std::string path = drive->Path();
  SCOPED_TRACE(path);
  EXPECT_EQ(fs_->GetFile(P("f.txt"))->Drive()->Path(), path);
  EXPECT_TRUE(fs_->DriveExists(path));
  EXPECT_EQ(fs_->GetDrive(path)->Path(), path);
  EXPECT_TRUE(drive->IsReady());
  const std::int32_t type = drive->DriveType();
  // The kind depends on the machine that runs the suite, so only the range of the constants is
  // checked.
  EXPECT_GE(type, platform::drivetype::kUnknown);
  EXPECT_LE(type, platform::drivetype::kRamDisk);
  if (traits_.driveLetters) {
    const std::string letter = drive->DriveLetter();
    ASSERT_EQ(letter.size(), 1u);
    EXPECT_TRUE(letter[0] >= 'A' && letter[0] <= 'Z') << letter;
    EXPECT_EQ(path, letter + ":");
    // With the letter C, the texts "C", "C:" and "C:" plus the separator must all lead to the
    // drive whose path is "C:".
    for (const std::string& driveName : {letter, letter + ":", letter + ":" + sep_}) {
      EXPECT_EQ(fs_->GetDrive(driveName)->Path(), path) << driveName;
    }
  } else {
    EXPECT_EQ(drive->DriveLetter(), "");
  }
  // The root folder holds the scratch folder.
  const platform::Ref<platform::Folder> root = drive->RootFolder();
  ASSERT_TRUE(root);
  const std::string rootPath = root->Path();
  // Compares only the first rootPath.size() characters: a root of "/" matches the "/" that starts
  // "/tmp/x". A root path longer than dir_ fails too.
  EXPECT_EQ(dir_.compare(0, rootPath.size(), rootPath), 0) << rootPath << " holds " << dir_;
  EXPECT_TRUE(fs_->FolderExists(rootPath));
  EXPECT_TRUE(fs_->DriveExists(rootPath)) << "the root folder names its drive";
  EXPECT_EQ(fs_->GetDrive(rootPath)->Path(), path);
  const std::int64_t total = drive->TotalSize();
  // The sizes come from separate calls and can change in between on a live system, so free and
  // available are each held against the total but not against each other.
  const std::int64_t free = drive->FreeSpace();
  const std::int64_t available = drive->AvailableSpace();
  EXPECT_GT(total, 0);
  EXPECT_GE(available, 0);
  EXPECT_LE(available, total);
  EXPECT_LE(free, total);
  EXPECT_FALSE(drive->FileSystem().empty());
  // These values differ from drive to drive and may be empty, so the calls only have to return
  // without a failure.
  static_cast<void>(drive->SerialNumber());
  static_cast<void>(drive->VolumeName());
  static_cast<void>(drive->ShareName());
}

TEST_P(ComponentConformance, DriveThatIsNotThere) {
  // A letter no drive has, or a folder that is no drive's.
  std::string driveName;
  if (traits_.driveLetters) {
    for (char letter = 'A'; letter <= 'Z' && driveName.empty(); ++letter) {
      if (!fs_->DriveExists(std::string(1, letter))) driveName = std::string(1, letter) + ":";
    }
    ASSERT_FALSE(driveName.empty()) << "every letter is taken";
  } else {
    MakeTestFolder("no-drive");
    driveName = P("no-drive");
  }
  SCOPED_TRACE(driveName);
  EXPECT_FALSE(fs_->DriveExists(driveName));
  EXPECT_EQ(FailureOf([&] { fs_->GetDrive(driveName); }), kDeviceUnavailable);
  const platform::Ref<platform::DriveCollection> drives = fs_->Drives();
  EXPECT_EQ(FailureOf([&] { drives->Item(driveName); }), kDeviceUnavailable);
}

TEST_P(ComponentConformance, DriveTextsThatNameNoDrive) {
  for (const std::string& driveName :
       {std::string(), std::string("C\0:", 3), std::string("\0", 1)}) {
    EXPECT_FALSE(fs_->DriveExists(driveName)) << driveName.size();
    EXPECT_EQ(FailureOf([&] { fs_->GetDrive(driveName); }), kInvalidCall) << driveName.size();
  }
  EXPECT_EQ(FailureOf([&] { fs_->Drives()->Item(""); }), kInvalidCall);
}

TEST_P(ComponentConformance, DrivesByIndexAndByName) {
  const platform::Ref<platform::DriveCollection> drives = fs_->Drives();
  // Without a drive the loop below would check nothing and still pass.
  ASSERT_GT(drives->Count(), 0);
  std::set<std::string> paths;
  for (const platform::Ref<platform::Drive> drive : *drives) {
    const std::string path = drive->Path();
    EXPECT_TRUE(paths.insert(path).second) << path << " twice";
    EXPECT_EQ(drives->Item(path)->Path(), path);
    EXPECT_TRUE(fs_->DriveExists(path)) << path;
  }
  EXPECT_EQ(paths.count(fs_->GetFolder(dir_)->Drive()->Path()), 1u)
      << "the scratch folder's drive is listed";
  // Indexes run from 0, so Count() is the first one past the end: with three drives, Item(3) must
  // fail.
  EXPECT_EQ(FailureOf([&] { drives->Item(drives->Count()); }), kInvalidCall);
  EXPECT_EQ(FailureOf([&] { drives->Item(-1); }), kInvalidCall);
}

}  // namespace zk_test
