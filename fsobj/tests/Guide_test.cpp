// The worked examples of docs/library.md, as the document shows them, run
// over the Linux component in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "testsupport/TempFolder.h"

namespace guide {
#include "LibraryExamples.inc"
}  // namespace guide

namespace {

namespace fs = std::filesystem;

class Guide : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.Made()); }
  std::string P(const std::string& name) const { return tmp_.P(name); }

  zk_test::TempFolder tmp_{"zk-guide"};
  pFileSystemObject fso_;
};

TEST_F(Guide, CopyThenDeleteATree) {
  fs::create_directories(P("src/a/b"));
  tmp_.Put("src/top.txt", "top");
  tmp_.Put("src/a/b/deep.txt", "deep");
  tmp_.Put("outside.txt", "kept");
  ASSERT_EQ(::symlink(P("outside.txt").c_str(), P("src/a/link").c_str()), 0);

  EXPECT_EQ(guide::CopyTree(fso_, P("src"), P("copy")), "");
  EXPECT_EQ(tmp_.Get("copy/top.txt"), "top");
  EXPECT_EQ(tmp_.Get("copy/a/b/deep.txt"), "deep");
  EXPECT_TRUE(fs::is_symlink(P("copy/a/link")));
  // Copied again onto the copy: its files are replaced, nothing fails.
  tmp_.Put("src/top.txt", "new top");
  EXPECT_EQ(guide::CopyTree(fso_, P("src"), P("copy")), "");
  EXPECT_EQ(tmp_.Get("copy/top.txt"), "new top");

  // A read-only file goes too: the delete is forced.
  ASSERT_EQ(::chmod(P("src/top.txt").c_str(), 0444), 0);
  EXPECT_EQ(guide::DeleteTree(fso_, P("src")), "");
  EXPECT_FALSE(fs::exists(P("src")));
  EXPECT_EQ(tmp_.Get("outside.txt"), "kept");  // the link's target stays
  // A tree that is not there is the facade's failure, not a crash.
  EXPECT_NE(guide::DeleteTree(fso_, P("src")), "");
}

TEST_F(Guide, TheDrivesWithTheirFreeSpace) {
  const std::vector<std::string> lines = guide::DrivesWithFreeSpace(fso_);
  EXPECT_EQ(fso_.LastErr(), "");
  ASSERT_FALSE(lines.empty());
  bool root = false;
  for (const std::string& line : lines) root = root || line.rfind("/ ", 0) == 0;
  EXPECT_TRUE(root) << "the root file system is among the drives";
}

TEST_F(Guide, AUtf16FileLineByLine) {
  // "é" and "中", then "x", in UTF-16LE after its byte-order mark.
  tmp_.Put("u.txt", std::string("\xFF\xFE\xE9\x00\x2D\x4E\r\x00\n\x00x\x00", 12));
  EXPECT_EQ(guide::ReadUtf16Lines(fso_, P("u.txt")),
            (std::vector<std::string>{"\xC3\xA9\xE4\xB8\xAD", "x"}));
  EXPECT_EQ(fso_.LastErr(), "");
  EXPECT_TRUE(guide::ReadUtf16Lines(fso_, P("none.txt")).empty());
  EXPECT_NE(fso_.LastErr(), "");
}

}  // namespace
