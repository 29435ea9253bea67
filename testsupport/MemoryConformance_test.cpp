// The in-memory component against the conformance suite, in a folder of its
// own tree.
#include <map>
#include <string>

#include "testsupport/Conformance.h"
#include "testsupport/Failures.h"
#include "testsupport/MemoryFileSystem.h"

namespace zk_test {
namespace {

class MemoryScratch final : public Scratch {
 public:
  explicit MemoryScratch(MemoryFileSystem& fs) : tree_(fs.Tree()) { fs.CreateFolder(kRoot); }
  std::string Root() const override { return kRoot; }
  void SetReadOnly(const std::string& path, bool readOnly) override {
    if (readOnly)
      tree_.readOnly.insert(path);
    else
      tree_.readOnly.erase(path);
  }
  void SetSize(const std::string& path, std::int64_t bytes) override { tree_.sizes[path] = bytes; }
  std::string MountOther(const std::string& folder) override {
    tree_.mounts.insert(folder);
    return "";
  }

 private:
  static constexpr const char* kRoot = "/scratch";
  MemoryTree& tree_;
};

Setup Memory() {
  return {"Memory", [] { return std::make_shared<MemoryFileSystem>(); },
          [](const platform::Ref<platform::FileSystem>& fs) -> std::unique_ptr<Scratch> {
            return std::make_unique<MemoryScratch>(static_cast<MemoryFileSystem&>(*fs));
          },
          [] {
            Traits traits;
            traits.links = false;
            traits.standardStreams = false;
            traits.trees = true;
            traits.temporaryFolder = false;  // no system behind it
            return traits;
          }()};
}

INSTANTIATE_TEST_SUITE_P(Memory, ComponentConformance, ::testing::Values(Memory()), SetupName);
INSTANTIATE_TEST_SUITE_P(Memory, TreeConformance,
                         ::testing::Values(WithTreeWorkers(Memory(), 1),
                                           WithTreeWorkers(Memory(), 4)),
                         SetupName);

// What only the memory component does with attributes: it keeps the four
// bits a program may set, a move takes them along, a copy and a new file
// at the same name start without.
TEST(MemoryAttributes, WhatIsSetIsKeptInTheTree) {
  using namespace platform::attr;
  MemoryFileSystem fs;
  fs.OpenTextFile("/a", platform::iomode::kForWriting, true)->Close();
  fs.CreateFolder("/d");
  auto file = fs.GetFile("/a");
  EXPECT_EQ(file->Attributes(), kNormal);
  file->SetAttributes(kReadOnly | kHidden | kSystem | kArchive | kAlias | kCompressed);
  EXPECT_EQ(file->Attributes(), kReadOnly | kHidden | kSystem | kArchive);
  EXPECT_EQ(fs.Tree().readOnly.count("/a"), 1u) << "ReadOnly is the tree's read-only set";
  file->SetAttributes(kHidden | kArchive);
  EXPECT_EQ(fs.Tree().readOnly.count("/a"), 0u);

  fs.CopyFile("/a", "/copy", false);
  EXPECT_EQ(fs.GetFile("/copy")->Attributes(), kNormal);
  fs.MoveFile("/a", "/d/moved");
  EXPECT_EQ(fs.GetFile("/d/moved")->Attributes(), kHidden | kArchive);
  fs.OpenTextFile("/a", platform::iomode::kForWriting, true)->Close();
  EXPECT_EQ(fs.GetFile("/a")->Attributes(), kNormal);

  auto folder = fs.GetFolder("/d");
  folder->SetAttributes(kReadOnly | kHidden);
  EXPECT_EQ(folder->Attributes(), kDirectory | kReadOnly | kHidden);
  EXPECT_EQ(folder->Type(), "File Folder");
  EXPECT_EQ(fs.GetFile("/d/moved")->Type(), "File");
}

// The rules of the tree members for the root of a mount, on a tree whose
// every answer is known: "/t/m" is another file system (holding "f"),
// "/other" a third one to move to.
class MemoryMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"/t", "/t/sub", "/t/m", "/other"}) fs_.CreateFolder(folder);
    Put("/t/a", "alpha");
    Put("/t/sub/b", "beta");
    Put("/t/m/f", "mounted");
    fs_.Tree().mounts = {"/t/m", "/other"};
  }
  void Put(const std::string& path, const std::string& bytes) { fs_.Tree().files[path] = bytes; }
  bool Has(const std::string& path) {
    return fs_.Tree().files.count(path) || fs_.Tree().folders.count(path);
  }
  MemoryFileSystem fs_;
};

TEST_F(MemoryMounts, DeleteFolderKeepsTheMountWithTheFoldersOnTheWayAndFails) {
  EXPECT_EQ(FailureOf([&] { fs_.DeleteFolder("/t", true); }), platform::err::kPermissionDenied);
  EXPECT_EQ(fs_.Tree().files, (std::map<std::string, std::string>{{"/t/m/f", "mounted"}}))
      << "the rest went; what the mount holds stayed";
  EXPECT_TRUE(Has("/t/m"));
  EXPECT_FALSE(Has("/t/sub"));
  // The mount itself is refused before anything goes.
  EXPECT_EQ(FailureOf([&] { fs_.DeleteFolder("/t/m", true); }), platform::err::kPermissionDenied);
  EXPECT_TRUE(Has("/t/m/f"));
}

TEST_F(MemoryMounts, CopyFolderPassesTheMountOverAndFailsOnceTheRestIsCopied) {
  EXPECT_EQ(FailureOf([&] { fs_.CopyFolder("/t", "/copy", false); }),
            platform::err::kPermissionDenied);
  EXPECT_EQ(fs_.Tree().files.at("/copy/a"), "alpha");
  EXPECT_EQ(fs_.Tree().files.at("/copy/sub/b"), "beta");
  EXPECT_FALSE(Has("/copy/m"));
  EXPECT_EQ(fs_.GetFolder("/t")->Size(), 5 + 4) << "a size counts no other file system";
}

TEST_F(MemoryMounts, MoveFolderOfATreeHoldingAMountMovesNothing) {
  const auto files = fs_.Tree().files;
  EXPECT_EQ(FailureOf([&] { fs_.MoveFolder("/t", "/other/t"); }), platform::err::kPermissionDenied);
  EXPECT_EQ(fs_.Tree().files, files);
  EXPECT_FALSE(Has("/other/t"));
  EXPECT_EQ(FailureOf([&] { fs_.MoveFolder("/t/m", "/moved"); }), platform::err::kPermissionDenied);
  EXPECT_TRUE(Has("/t/m/f"));
}

TEST_F(MemoryMounts, AMoveToAnotherFileSystemCopiesThenEmptiesTheSource) {
  fs_.Tree().mounts = {"/other"};
  fs_.Tree().readOnly.insert("/t/sub/b");
  fs_.MoveFolder("/t", "/other/t");
  EXPECT_FALSE(Has("/t"));
  EXPECT_EQ(fs_.Tree().files,
            (std::map<std::string, std::string>{
                {"/other/t/a", "alpha"}, {"/other/t/m/f", "mounted"}, {"/other/t/sub/b", "beta"}}));
  EXPECT_EQ(fs_.Tree().readOnly.count("/other/t/sub/b"), 1u);
  for (const auto& folder : fs_.Tree().folders) {
    EXPECT_EQ(folder.find(".zk-"), std::string::npos) << folder;
  }
}

// A tree whose sizes sum past 2^63 - 1: 6 whatever the threads of the walk,
// and the walk on several threads also adds the sums that come back from
// them to one total.
TEST(MemoryTreeSize, APastTheLargestSumIsOverflowWithEveryWorkerCount) {
  constexpr std::int64_t kQuarter = std::int64_t{1} << 61;
  struct Case {
    int sparse;  // files of 2^61 bytes, one per folder
    std::int32_t number;
  } cases[] = {{3, 0}, {4, platform::err::kOverflow}, {9, platform::err::kOverflow}};
  for (unsigned workers : {1u, 4u}) {
    for (const Case& c : cases) {
      MemoryFileSystem fs;
      fs.SetTreeWorkers({workers, 0});
      fs.CreateFolder("/t");
      for (int i = 0; i < 9; ++i) {
        const std::string folder = "/t/f" + std::to_string(i);
        fs.CreateFolder(folder);
        fs.OpenTextFile(folder + "/small", platform::iomode::kForWriting, true)->Write("x");
        if (i < c.sparse) {
          fs.OpenTextFile(folder + "/big", platform::iomode::kForWriting, true)->Close();
          fs.Tree().sizes[folder + "/big"] = kQuarter;
        }
      }
      std::int64_t size = -1;
      EXPECT_EQ(FailureOf([&] { size = fs.GetFolder("/t")->Size(); }), c.number)
          << c.sparse << " files of 2^61, " << workers << " workers";
      if (c.number == 0) {
        EXPECT_EQ(size, c.sparse * kQuarter + 9);
      }
    }
  }
}

// A wide tree moved to another file system: copied, then the source
// emptied into the copy, folders handed to other threads in both walks.
TEST(MemoryTreeMove, AWideTreeMovesToAnotherFileSystemWholeWithEveryWorkerCount) {
  for (unsigned workers : {1u, 4u}) {
    MemoryFileSystem fs;
    fs.SetTreeWorkers({workers, 0});
    fs.CreateFolder("/other");
    fs.Tree().mounts = {"/other"};
    fs.CreateFolder("/t");
    std::map<std::string, std::string> expected;
    for (int f = 0; f < 6; ++f) {
      const std::string top = "/f" + std::to_string(f);
      fs.CreateFolder("/t" + top);
      for (int g = 0; g < 3; ++g) {
        const std::string sub = top + "/g" + std::to_string(g);
        fs.CreateFolder("/t" + sub);
        fs.OpenTextFile("/t" + sub + "/x", platform::iomode::kForWriting, true)->Write(sub);
        expected["/other/t" + sub + "/x"] = sub;
      }
    }
    fs.MoveFolder("/t", "/other/t");
    EXPECT_FALSE(fs.FolderExists("/t")) << workers << " workers";
    EXPECT_EQ(fs.Tree().files, expected) << workers << " workers";
    for (const auto& folder : fs.Tree().folders) {
      EXPECT_EQ(folder.find(".zk-"), std::string::npos) << folder;
    }
  }
}

}  // namespace
}  // namespace zk_test
