// The Linux meaning of GetSpecialFolder, GetFileVersion and
// GetAbsolutePathName on the native component.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/CurrentDirectory.h"
#include "platform/tests/NativeFixture.h"

namespace zk_test {
namespace {

using namespace platform::err;

// Sets TMPDIR (or unsets it, for nullopt) for one scope.
class TmpDir {
 public:
  explicit TmpDir(const std::optional<std::string>& value) {
    // getenv returns a pointer into the environment, so the text is copied into old_ before setenv
    // or unsetenv can invalidate it.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value) {
      ::setenv("TMPDIR", value->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ~TmpDir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // A copy would put the variable back a second time, at the end of its own scope.
  TmpDir(const TmpDir&) = delete;
  TmpDir& operator=(const TmpDir&) = delete;

 private:
  // Empty where TMPDIR was unset, which is not the same as holding "": the destructor unsets the
  // variable in the first case and sets it to "" in the second.
  std::optional<std::string> old_;
};

using SpecialFolders = NativeTest;

TEST_F(SpecialFolders, TheTemporaryFolderIsTmpdirWhereItIsAFolderElseTmp) {
  MakeTestFolder("tmp");
  Put("file", "x");
  const struct {
    std::optional<std::string> tmpdir;
    std::string expected;
  } cases[] = {
      {P("tmp"), P("tmp")},
      {P("tmp") + "/", P("tmp")},
      {P("tmp") + "/../tmp", P("tmp")},
      {std::nullopt, "/tmp"},
      {"", "/tmp"},
      {"relative/dir", "/tmp"},  // not taken against the current directory
      {P("missing"), "/tmp"},
      {P("file"), "/tmp"},
  };
  for (const auto& c : cases) {
    const TmpDir tmpdir(c.tmpdir);
    platform::Ref<platform::Folder> folder;
    ASSERT_EQ(FailureOf([&] { folder = fs_->GetSpecialFolder(2); }), 0)
        << c.tmpdir.value_or("(unset)");
    EXPECT_EQ(folder->Path(), c.expected) << c.tmpdir.value_or("(unset)");
  }
}

TEST_F(SpecialFolders, OnlyTheTemporaryFolderHasAMeaning) {
  for (const int folder : {0, 1, 3, -1}) {
    EXPECT_EQ(FailureOf([&] { fs_->GetSpecialFolder(folder); }), kInvalidCall) << folder;
  }
}

TEST_F(SpecialFolders, NoFileCarriesAVersion) {
  Put("prog",
      "\x7f"
      "ELF");
  MakeTestFolder("dir");
  const struct {
    std::string path;
    int failure;
  } cases[] = {
      {P("prog"), 0},
      {P("none"), kFileNotFound},
      {P("nowhere/prog"), kPathNotFound},
      {P("dir"), kFileNotFound},
      {"", kFileNotFound},
  };
  for (const auto& c : cases) {
    std::string version = "unset";
    EXPECT_EQ(FailureOf([&] { version = fs_->GetFileVersion(c.path); }), c.failure) << c.path;
    if (c.failure == 0) {
      EXPECT_EQ(version, "") << c.path;
    }
  }
}

TEST_F(SpecialFolders, AbsolutePathNamesStartAtTheCurrentDirectory) {
  // The hook is global to the process, so the previous one is kept and put back at the end for the
  // tests that follow.
  const platform::CurrentDirectoryHook old =
      platform::SetCurrentDirectoryHook([] { return std::string("/srv//work/"); });
  EXPECT_EQ(fs_->GetAbsolutePathName(""), "/srv/work");
  // Joined to the hook's folder this is "/srv//work/a/../b/"; "a/.." cancels out and the doubled
  // and final slashes go.
  EXPECT_EQ(fs_->GetAbsolutePathName("a/../b/"), "/srv/work/b");
  EXPECT_EQ(fs_->GetAbsolutePathName("/x/./y"), "/x/y");
  // The path texts need no file: a name that cannot exist is still a text.
  EXPECT_EQ(fs_->GetAbsolutePathName("missing/*.txt"), "/srv/work/missing/*.txt");
  // A current directory that cannot be read passes its failure on.
  platform::SetCurrentDirectoryHook([]() -> std::string { platform::Raise(kPathNotFound); });
  EXPECT_EQ(FailureOf([&] { fs_->GetAbsolutePathName("x"); }), kPathNotFound);
  platform::SetCurrentDirectoryHook(old);
}

}  // namespace
}  // namespace zk_test
