// The resolver of every path an operation changes: links at every level of
// a path, followed or refused by the one trust rule, the same answers from
// openat2 and from the walk one component at a time, and the sums of a
// folder's size that pass 2^63 - 1.
#include "platform/host/posix/Resolve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/posix/tests/NativeFixture.h"
#include "platform/registry/ObjectFactory.h"

namespace {

using namespace platform::err;
using platform::posix::LinkTrust;
using platform::posix::TrustLink;
using zk_test::FailureOf;

TEST(Resolve, TheTrustRule) {
  constexpr uid_t kRoot = 0, kAlice = 1000, kBob = 1001;
  struct Case {
    uid_t folderOwner, linkOwner, caller;
    LinkTrust trust;
  } cases[] = {
      {kRoot, kRoot, kAlice, LinkTrust::kFollow},           // /lib -> usr/lib
      {kRoot, kAlice, kAlice, LinkTrust::kFollow},          // the caller's own, in /tmp
      {kBob, kAlice, kAlice, LinkTrust::kFollow},           // the caller's own anywhere
      {kRoot, kBob, kAlice, LinkTrust::kRefuse},            // planted in /tmp
      {kRoot, kBob, kRoot, LinkTrust::kRefuse},             // planted in a folder of root's
      {kBob, kBob, kAlice, LinkTrust::kFollowToOwnersOwn},  // bob's in bob's folder
      {kBob, kBob, kRoot, LinkTrust::kFollowToOwnersOwn},
      {kBob, kRoot, kAlice, LinkTrust::kRefuse},  // not the folder owner's
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrustLink(c.folderOwner, c.linkOwner, c.caller), c.trust)
        << c.folderOwner << " " << c.linkOwner << " " << c.caller;
  }
}

// Each case runs twice: through openat2, and walked one component at a
// time as on a kernel without it.
class Resolve : public zk_test::NativeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    platform::posix::WalkWithoutOpenat2ForTesting(GetParam());
  }
  void TearDown() override { platform::posix::WalkWithoutOpenat2ForTesting(false); }
};

TEST_P(Resolve, TheCallersLinksAreFollowedAtEveryLevel) {
  MakeTestFolder("real");
  MakeTestFolder("real/a");
  MakeTestFolder("real/a/b");
  Put("real/a/b/f.txt", "F\r\n");
  Put("file", "x");
  Link(P("real"), "abs");      // absolute target
  Link("real/a", "rel");       // relative to the link's folder
  Link("../real", "real/up");  // "..", as the kernel steps it
  Link("abs", "chain");        // a link to a link
  Link(P("missing"), "dangling");
  Link("file", "to-file");
  Link("loop1", "loop2");
  Link("loop2", "loop1");
  struct Case {
    std::string path;  // of the file to open, relative to the test's folder
    std::int32_t number;
  } cases[] = {
      {"abs/a/b/f.txt", 0},
      {"rel/b/f.txt", 0},
      {"real/up/a/b/f.txt", 0},
      {"chain/a/b/f.txt", 0},
      {"real/a/b/../b/f.txt", 0},  // lexical: the path is normalised first
      {"dangling/f.txt", kPathNotFound},
      {"to-file/f.txt", kPathNotFound},
      {"loop1/f.txt", kPathFileAccess},
  };
  int made = 0;  // the cases that reach real/a/b make a file and a folder there each
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string mine = P(c.path) + "." + std::to_string(made);
    EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(P(c.path), 1, false)->Close(); }), c.number);
    EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(mine + ".new", 2, true)->Close(); }), c.number);
    EXPECT_EQ(fs_->CreateFolderLevel(mine + ".d"), c.number);
    if (c.number == 0) {
      EXPECT_TRUE(Exists("real/a/b/f.txt." + std::to_string(made) + ".new"));
      EXPECT_TRUE(Exists("real/a/b/f.txt." + std::to_string(made) + ".d"));
      ++made;
    }
  }
}

TEST_P(Resolve, ALinkOfAnotherUserAboveTheNameIsRefusedEverywhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to another user";
  MakeTestFolder("roots");
  Put("roots/f.txt", "R\r\n");
  MakeTestFolder("theirs");
  MakeTestFolder("theirs/own");
  Put("theirs/own/f.txt", "T\r\n");
  for (const char* name : {"theirs", "theirs/own", "theirs/own/f.txt"}) {
    ASSERT_EQ(::chown(P(name).c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* link;
    const char* target;
    std::int32_t number;
  } cases[] = {
      {"planted", "roots", kPermissionDenied},          // in root's folder
      {"theirs/to-roots", "roots", kPermissionDenied},  // the folder owner's, into root's
      {"theirs/to-own", "theirs/own", 0},               // the folder owner's, to its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Link(P(c.target), c.link);
    ASSERT_EQ(::lchown(P(c.link).c_str(), 65534, 65534), 0);
    EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(P(c.link) + "/f.txt", 1, false)->Close(); }),
              c.number);
    EXPECT_EQ(fs_->CreateFolderLevel(P(c.link) + "/made"), c.number);
    EXPECT_EQ(FailureOf([&] { fs_->GetFolder(P(c.link))->Size(); }), 0)
        << "a read that only looks follows links as stat does";
  }
  EXPECT_FALSE(Exists("roots/made"));
}

INSTANTIATE_TEST_SUITE_P(Openat2AndWalk, Resolve, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Openat2"; });

// The sizes of sparse files on tmpfs, which takes files up to 2^63 - 1
// bytes: a sum past that is 6, not a wrapped number.
TEST(FolderSize, ASumPastTheLargest64BitNumberFailsWith6) {
  char tmpl[] = "/dev/shm/zk-size-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string dir = tmpl;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const auto make = [&](const std::string& name, std::int64_t size) {
    const int fd = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  };
  auto fs = platform::CreateObject("Scripting.FileSystemObject");
  if (!make("max", kMax)) {
    ::rmdir(dir.c_str());
    GTEST_SKIP() << "this file system takes no file of 2^63 - 1 bytes";
  }
  EXPECT_EQ(fs->GetFolder(dir)->Size(), kMax) << "the largest sum is still a sum";
  ASSERT_TRUE(make("one", 1));
  EXPECT_EQ(FailureOf([&] { fs->GetFolder(dir)->Size(); }), kOverflow);
  ASSERT_TRUE(make("max2", kMax));
  ASSERT_TRUE(make("one", 8));
  EXPECT_EQ(FailureOf([&] { fs->GetFolder(dir)->Size(); }), kOverflow);
  for (const char* name : {"max", "max2", "one"}) ::unlink((dir + "/" + name).c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
