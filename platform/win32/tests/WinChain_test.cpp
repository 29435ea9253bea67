// The folder-chain creation of the library, run for real on drive C:
// through the component made by its registered name.
#include <gtest/gtest.h>

#include <string>

#include "fsobj/pFileSystemObject.h"
#include "fsobj/pFolder.h"
#include "platform/win32/tests/WinFixture.h"

namespace {

using zk_test::W;

// Asks the facade for nested folders in several path forms, then compares the ready flag, the
// error text and the folders really on disk. A failed CreateFolder still hands back an object, so
// the tests judge it by IsObjReady and LastErr. The current directory belongs to the whole
// process, and two tests move it into the scratch folder. SetUp therefore saves it, and TearDown
// restores it before the base class finishes, since Windows will not remove a folder that is still
// some process's current directory.
class WinChain : public zk_test::WinScratch {
 protected:
  void SetUp() override {
    WinScratch::SetUp();
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    savedCwd_ = cwd;
  }
  void TearDown() override {
    SetCurrentDirectoryW(savedCwd_.c_str());
    WinScratch::TearDown();
  }
  bool Folder(const std::string& path) { return facade_.FolderExists(path); }

  pFileSystemObject facade_;
  std::wstring savedCwd_;
};

TEST_F(WinChain, EveryLevelOfAnAbsoluteChainIsCreated) {
  // The second pass finds the chain already there and adds a trailing separator; both must count
  // as success, not as an error.
  for (const char* tail : {"\\temp\\a\\b\\c", "\\temp\\a\\b\\c\\"}) {
    auto folder = facade_.CreateFolder(root_ + tail);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->IsObjReady()) << tail;
    EXPECT_EQ(facade_.LastErr(), "") << tail;
    for (const char* level : {"\\temp", "\\temp\\a", "\\temp\\a\\b", "\\temp\\a\\b\\c"}) {
      EXPECT_TRUE(Folder(root_ + level)) << level;
    }
  }
  // Another case of the letters finds the same chain.
  std::string upper = root_ + "\\TEMP\\A\\B\\C";
  auto again = facade_.CreateFolder(upper);
  EXPECT_TRUE(again->IsObjReady());
  // A single entry, still in lower case, shows that the upper-case request neither added nor
  // renamed a folder.
  EXPECT_EQ(Names("temp\\a\\b"), (std::vector<std::string>{"c"}));
}

TEST_F(WinChain, ADriveWithoutSeparatorCreatesNothingAndUsesTheDrivesCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(W(root_).c_str()));
  auto missing = facade_.CreateFolder("c:temp\\a");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->IsObjReady());
  // rfind with position 0 is a starts-with check, so the system's own message after the prefix
  // stays open.
  EXPECT_EQ(facade_.LastErr().rfind("pFileSystemObject.CreateFolder[FS.GetFolder]", 0), 0u)
      << facade_.LastErr();
  EXPECT_TRUE(Names().empty()) << "only c:\\\\ was asked for";

  // With the folders made directly, the same text now resolves: "c:temp\a" becomes root_ +
  // "\temp\a".
  ASSERT_TRUE(CreateDirectoryW(W(P("temp")).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(W(P("temp\\a")).c_str(), nullptr));
  auto found = facade_.CreateFolder("c:temp\\a");
  ASSERT_TRUE(found->IsObjReady()) << facade_.LastErr();
  EXPECT_EQ(found->Path(), root_ + "\\temp\\a");
}

TEST_F(WinChain, ARelativeChainStartsAtTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(W(root_).c_str()));
  auto folder = facade_.CreateFolder("x\\y");
  ASSERT_TRUE(folder->IsObjReady()) << facade_.LastErr();
  EXPECT_EQ(folder->Path(), root_ + "\\x\\y");
  // "\x\y" goes to the root of the current drive, C:.
  const std::string top = root_.substr(2) + "\\rooted";
  // substr(2) has cut off "C:", so the path starts with a backslash and depends on the current
  // drive.
  EXPECT_TRUE(facade_.CreateFolder(top)->IsObjReady()) << facade_.LastErr();
  EXPECT_TRUE(Folder(root_ + "\\rooted"));
}

TEST_F(WinChain, AMissingDriveFailsAtTheFinalRequest) {
  const DWORD drives = GetLogicalDrives();
  std::string q;
  // Bit 0 of the mask is A, so the search runs from Y (bit 24) down to D (bit 3) for an unused
  // letter.
  for (char c = 'Y'; c > 'C' && q.empty(); --c) {
    if (!(drives & (1u << (c - 'A')))) q = std::string(1, c) + ":\\x";
  }
  ASSERT_FALSE(q.empty());
  auto folder = facade_.CreateFolder(q);
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->IsObjReady());
  EXPECT_EQ(facade_.LastErr(), "pFileSystemObject.CreateFolder[FS.GetFolder]Device unavailable");
}

TEST_F(WinChain, LongPathsGoThroughTheLongForm) {
  std::string path = "\\\\?\\" + root_;
  std::string plain = root_;
  // Each name stays short, well within the limit for one component; only the sum passes MAX_PATH,
  // which is 260.
  for (int i = 0; plain.size() <= 300; ++i) {
    const std::string level = "\\level-" + std::to_string(i) + "-of-a-long-chain";
    path += level;
    plain += level;
  }
  ASSERT_GT(plain.size(), 260u);
  auto folder = facade_.CreateFolder(path);
  ASSERT_TRUE(folder->IsObjReady()) << facade_.LastErr();
  EXPECT_EQ(folder->Path(), plain);
  EXPECT_TRUE(Folder(plain)) << "the plain form is long too";

  auto w = facade_.OpenTextFile(plain + "\\deep.txt", 2, true);
  ASSERT_EQ(facade_.LastErr(), "");
  w->WriteLine("deep");
  w->CloseObj();
  // Written through the plain form and read through the prefixed one, so both must reach the same
  // file.
  auto r = facade_.OpenTextFile(path + "\\deep.txt", 1, false);
  EXPECT_EQ(r->ReadLine(), "deep");
  r->CloseObj();
  facade_.CopyFile(plain + "\\deep.txt", plain + "\\copy.txt");
  EXPECT_EQ(facade_.LastErr(), "");
  EXPECT_TRUE(facade_.FileExists(path + "\\copy.txt"));
}

}  // namespace
