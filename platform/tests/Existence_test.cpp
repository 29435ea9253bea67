// FileExists and FolderExists: true or false for what is there or not, a
// failure only where the file system refuses to answer.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CurrentDirectory.h"
#include "platform/tests/NativeFixture.h"

namespace {

using platform::err::kBadFileName;
using platform::err::kPathFileAccess;
using platform::err::kPermissionDenied;
using zk_test::FailureOf;

class Existence : public zk_test::NativeTest {};

// Links, a FIFO and the root; files and folders themselves are the
// conformance suite's (testsupport/).
TEST_F(Existence, AnswersForEveryKindOfEntry) {
  Put("f", "x");
  MakeTestFolder("d");
  Link(P("f"), "link-to-file");
  Link(P("d"), "link-to-folder");
  Link(P("none"), "dangling");
  ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0644), 0);
  struct Case {
    std::string path;
    bool file, folder;
  } cases[] = {
      {P("link-to-file"), true, false},
      {P("link-to-folder"), false, true},
      {P("dangling"), false, false},
      {P("fifo"), false, false},  // neither a regular file nor a folder
      {"/", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_->FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(fs_->FolderExists(c.path), c.folder) << c.path;
  }
}

TEST_F(Existence, RelativePathsStartAtTheCurrentDirectory) {
  Put("f", "x");
  MakeTestFolder("d");
  char* before = ::getcwd(nullptr, 0);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(::chdir(P("d").c_str()), 0);
  const bool file = fs_->FileExists("../f");
  const bool folder = fs_->FolderExists(".");
  const bool missing = fs_->FileExists("f");
  ASSERT_EQ(::chdir(before), 0);
  ::free(before);
  EXPECT_TRUE(file);
  EXPECT_TRUE(folder);
  EXPECT_FALSE(missing);

  // The current directory is the host's, hook included, as for the chain
  // creation of the library.
  auto previous = platform::SetCurrentDirectoryHook([this] { return P("d"); });
  EXPECT_TRUE(fs_->FileExists("../f"));
  platform::SetCurrentDirectoryHook(previous);
}

TEST_F(Existence, FailsWhereTheFileSystemRefusesToAnswer) {
  ASSERT_EQ(::symlink("loop-b", P("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", P("loop-b").c_str()), 0);
  std::string deep = dir_;
  while (deep.size() <= 4096) deep += "/" + std::string(200, 'd');
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {P(std::string(300, 'n')), kBadFileName},  // a name beyond NAME_MAX
      {deep, kBadFileName},                      // a path beyond PATH_MAX
      {P("loop-a"), kPathFileAccess},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->FileExists(c.path); }), c.number) << c.path.size();
    EXPECT_EQ(FailureOf([&] { fs_->FolderExists(c.path); }), c.number) << c.path.size();
  }
}

TEST_F(Existence, AFolderThatMayNotBeSearchedIsPermissionDenied) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  MakeTestFolder("locked");
  Put("locked/f", "x");
  MakeTestFolder("locked/sub");
  ASSERT_EQ(::chmod(P("locked").c_str(), 0), 0);

  // Each probe answers 0 false, 1 true, or the failure's number.
  auto answer = [](const std::function<bool()>& probe) {
    try {
      return probe() ? 1 : 0;
    } catch (const platform::Failure& f) {
      return f.Number();
    }
  };
  struct Case {
    const char* what;
    std::function<bool()> probe;
    int expected;
  } cases[] = {
      {"FileExists in locked", [&] { return fs_->FileExists(P("locked/f")); }, kPermissionDenied},
      {"FolderExists in locked", [&] { return fs_->FolderExists(P("locked/sub")); },
       kPermissionDenied},
      {"the locked folder itself", [&] { return fs_->FolderExists(P("locked")); }, 1},
      {"missing beside it", [&] { return fs_->FileExists(P("none")); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zk_test::RunUnprivileged([&] { return answer(c.probe); }), c.expected) << c.what;
  }
}

}  // namespace
