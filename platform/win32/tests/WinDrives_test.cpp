// The drives of the Windows component: the texts that name a drive, and
// the drives of this system (under Wine: C: and the others of its prefix).
#include "platform/win32/WinDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/registry/ObjectFactory.h"
#include "testsupport/Failures.h"

namespace platform::win32 {
namespace {

// Checks how a text becomes a drive key and what is then answered for that key. DriveKeyOf works
// on the text: it returns 0 and writes a key such as "C:" or "\\server\share", or returns 5 and
// leaves the output alone. Letters become upper case, slashes become backslashes and one trailing
// separator is dropped. The later tests take keys from ListDrives into Describe and SpaceOf,
// derive them from whole paths with DriveOf, and repeat the spellings through the component.
TEST(WinDriveKeys, TextsThatNameADrive) {
  struct Case {
    const char* driveName;
    int failure;
    const char* key;
  };
  const Case cases[] = {
      {"C", 0, "C:"},
      {"c", 0, "C:"},
      {"c:", 0, "C:"},
      {R"(C:\)", 0, "C:"},
      {"C:/", 0, "C:"},
      {R"(\\server\share)", 0, R"(\\server\share)"},
      {R"(\\server\share\)", 0, R"(\\server\share)"},
      {"//server/share", 0, R"(\\server\share)"},
      {R"(\\server\d$)", 0, R"(\\server\d$)"},
      {"", 5, ""},
      {"CC", 5, ""},
      {"1:", 5, ""},
      {R"(C:\Windows)", 5, ""},
      {"C:x", 5, ""},
      {R"(\\server)", 5, ""},
      {R"(\\server\)", 5, ""},
      {R"(\\\share)", 5, ""},
      {R"(\\server\share\folder)", 5, ""},
      {R"(\\?\C:)", 5, ""},
      {R"(\server\share)", 5, ""},
  };
  for (const Case& c : cases) {
    std::string key = "unchanged";
    EXPECT_EQ(DriveKeyOf(c.driveName, key), c.failure) << c.driveName;
    EXPECT_EQ(key, c.failure == 0 ? c.key : "unchanged") << c.driveName;
  }
  std::string key;
  EXPECT_EQ(DriveKeyOf(std::string("C\0", 2), key), 5) << "a NUL";
}

TEST(WinDrives, TheDrivesOfThisSystem) {
  const std::unique_ptr<core::DrivePrimitives> drives = MakeWinDrives();
  const std::vector<std::string> keys = drives->ListDrives();
  ASSERT_NE(std::find(keys.begin(), keys.end(), "C:"), keys.end());
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    // Listed keys are letter drives only: "C:" gives the letter "C" and the root "C:\".
    ASSERT_EQ(key.size(), 2u);
    core::DriveFacts facts;
    ASSERT_TRUE(drives->Describe(key, ~0u, facts));
    EXPECT_EQ(facts.letter, key.substr(0, 1));
    EXPECT_EQ(facts.root, key + "\\");
    // A drive can be listed without being ready, such as a reader with no disc, and then has no
    // file system or space to check.
    if (!facts.ready) continue;
    EXPECT_FALSE(facts.fileSystem.empty());
    const core::DriveSpace space = drives->SpaceOf(key);
    EXPECT_GE(space.available, 0);
    EXPECT_LE(space.free, space.total);
  }
  core::DriveFacts facts;
  // C: is held to more than the others: it must be fixed and ready.
  ASSERT_TRUE(drives->Describe("C:", ~0u, facts));
  EXPECT_EQ(facts.type, drivetype::kFixed);
  EXPECT_TRUE(facts.ready);
}

TEST(WinDrives, WhichDriveHoldsAPath) {
  const std::unique_ptr<core::DrivePrimitives> drives = MakeWinDrives();
  // DriveOf takes a whole path, whereas DriveKeyOf refuses "C:\Windows" with 5.
  EXPECT_EQ(drives->DriveOf(R"(C:\Windows\system32)"), "C:");
  EXPECT_EQ(drives->DriveOf(R"(c:\)"), "C:");
  EXPECT_EQ(drives->DriveOf(R"(\\server\share\a\b)"), R"(\\server\share)");
  // In the long form the UNC part stands for the two leading backslashes, so the key is the same
  // as for the plain share path.
  EXPECT_EQ(drives->DriveOf(R"(\\?\UNC\server\share\a)"), R"(\\server\share)");
  EXPECT_EQ(drives->DriveOf(R"(\\?\D:\a)"), "D:");
}

TEST(WinDrives, ThroughTheComponent) {
  const Ref<FileSystem> fs = CreateObject(kFileSystemObjectName);
  for (const char* driveName : {"C", "c:", R"(C:\)"}) {
    ASSERT_TRUE(fs->DriveExists(driveName)) << driveName;
    const Ref<Drive> drive = fs->GetDrive(driveName);
    EXPECT_EQ(drive->Path(), "C:");
    EXPECT_EQ(drive->DriveLetter(), "C");
    EXPECT_EQ(drive->RootFolder()->Path(), R"(C:\)");
    EXPECT_TRUE(drive->RootFolder()->IsRootFolder());
  }
  EXPECT_EQ(fs->GetFolder(R"(C:\windows)")->Drive()->Path(), "C:");
  // GetDrive takes only the name of a drive; for a path inside one, the way is the folder's own
  // Drive, as in the line before.
  EXPECT_EQ(zk_test::FailureOf([&] { fs->GetDrive(R"(C:\windows)"); }), err::kInvalidCall);
  const Ref<DriveCollection> drives = fs->Drives();
  // The collection's Item accepts the same loose spellings as GetDrive.
  EXPECT_EQ(drives->Item("c")->Path(), "C:");
  EXPECT_EQ(drives->Item(R"(C:\)")->Path(), "C:");
}

}  // namespace
}  // namespace platform::win32
