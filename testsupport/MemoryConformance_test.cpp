// The in-memory component against the conformance suite, in a folder of its
// own tree.
#include "testsupport/Conformance.h"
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
            traits.temporaryFolder = false;  // no system behind it
            return traits;
          }()};
}

INSTANTIATE_TEST_SUITE_P(Memory, ComponentConformance, ::testing::Values(Memory()), SetupName);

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

}  // namespace
}  // namespace zk_test
