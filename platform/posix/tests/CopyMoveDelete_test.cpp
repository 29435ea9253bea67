// CopyFile, MoveFile and DeleteFile: the main paths, and the rules that keep
// data safe when an operation is refused or fails half-way.
#include "platform/posix/CopyMoveDelete.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/posix/PosixPrimitives.h"
#include "platform/posix/tests/NativeFixture.h"

namespace {

using namespace platform::err;
using zk_test::FailureOf;
using Names = std::vector<std::string>;

class CopyMoveDelete : public zk_test::NativeTest {
 protected:
  timespec MTime(const std::string& name) const {
    struct stat st;
    EXPECT_EQ(::stat(P(name).c_str(), &st), 0);
    return st.st_mtim;
  }
  void SetMTime(const std::string& name, time_t sec) const {
    const timespec times[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, P(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
};

TEST_F(CopyMoveDelete, CopyKeepsTheSourceAndItsModeAndTime) {
  Put("a.txt", "alpha", 0640);
  SetMTime("a.txt", 1'000'000'000);
  fs_->CopyFile(P("a.txt"), P("b.txt"), false);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(Get("b.txt"), "alpha");
  EXPECT_EQ(Mode("b.txt"), 0640);
  EXPECT_EQ(MTime("b.txt").tv_sec, 1'000'000'000);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt"})) << "no temporary file is left";

  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 >> 3);
  Put("big", big);
  fs_->CopyFile(P("big"), P("big-copy"), true);
  EXPECT_EQ(Get("big-copy"), big);

  Put("empty", "");
  fs_->CopyFile(P("empty"), P("empty-copy"), true);
  EXPECT_EQ(Get("empty-copy"), "");
}

TEST_F(CopyMoveDelete, CopyOfAFileThatReportsNoSize) {
  // The files of /proc report size 0 but have bytes: the copy reads them.
  fs_->CopyFile("/proc/self/status", P("status"), true);
  EXPECT_EQ(Get("status").rfind("Name:", 0), 0u);
}

TEST_F(CopyMoveDelete, CopyThatFailsHalfWayLeavesNoTrace) {
  // Reading /proc/self/mem at offset 0 fails with EIO.
  Put("keep", "keep");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile("/proc/self/mem", P("mem"), true); }), kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile("/proc/self/mem", P("keep"), true); }), kPathFileAccess);
  EXPECT_EQ(Get("keep"), "keep") << "an existing destination is never half-written";
  EXPECT_EQ(Entries(), Names{"keep"}) << "the temporary file is removed";
}

// The other source forms are the conformance suite's (testsupport/).
TEST_F(CopyMoveDelete, ADanglingLinkIsNoSource) {
  Link(P("none"), "dangling");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("dangling"), P("copy"), true); }), kFileNotFound);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("dangling"), P("moved")); }), kFileNotFound);
  EXPECT_EQ(Entries(), (Names{"dangling"}));
}

// By a link's name: the same file after following links. The same path in
// other spellings is the conformance suite's.
TEST_F(CopyMoveDelete, CopyOntoItselfIsRefusedByAnyName) {
  Put("a.txt", "alpha");
  ASSERT_EQ(::link(P("a.txt").c_str(), P("hard.txt").c_str()), 0);
  Link(P("a.txt"), "soft.txt");
  MakeTestFolder("d");
  Link(P("a.txt"), "d/a.txt");  // the same names in the destination folder
  Link(P("a.txt"), "d/soft.txt");
  struct Case {
    std::string source, destination;
  } cases[] = {
      {P("a.txt"), P("hard.txt")},
      {P("a.txt"), P("soft.txt")},
      {P("a.txt"), P("d")},
      {P("soft.txt"), P("a.txt")},
      {P("soft.txt"), dir_ + "/./a.txt"},
      {P("soft.txt"), P("hard.txt")},
      {P("soft.txt"), P("soft.txt")},
      {P("soft.txt"), P("d")},
  };
  for (const Case& c : cases) {
    for (bool overwrite : {true, false}) {
      EXPECT_EQ(FailureOf([&] { fs_->CopyFile(c.source, c.destination, overwrite); }),
                kPermissionDenied)
          << c.source << " onto " << c.destination;
      EXPECT_EQ(Get("a.txt"), "alpha");
    }
  }
  EXPECT_EQ(Entries(), (Names{"a.txt", "d", "hard.txt", "soft.txt"}));
  EXPECT_EQ(Entries("d"), (Names{"a.txt", "soft.txt"}));
}

// A link to a file is matched as a file; the rest of the wildcard rules are
// the conformance suite's.
TEST_F(CopyMoveDelete, AWildcardMatchesALinkToAFileAsTheFile) {
  Put("c.log", "C");
  Link(P("c.log"), "link.txt");
  Link(P("none"), "dangling.txt");
  MakeTestFolder("out");
  fs_->CopyFile(P("*.txt"), P("out"), true);
  EXPECT_EQ(Entries("out"), (Names{"link.txt"}));
  EXPECT_EQ(Get("out/link.txt"), "C") << "a link copies its file's bytes";
}

// The mode goes with the file, and a hard link of the source is not
// replaced either; the rest of the rule is the conformance suite's.
TEST_F(CopyMoveDelete, MoveKeepsTheModeAndNeverReplacesAHardLink) {
  Put("a.txt", "alpha", 0600);
  MakeTestFolder("d");
  fs_->MoveFile(P("a.txt"), P("d"));
  fs_->MoveFile(P("d/a.txt"), dir_ + "/c.txt");
  EXPECT_EQ(Mode("c.txt"), 0600);

  ASSERT_EQ(::link(P("c.txt").c_str(), P("hard").c_str()), 0);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), P("hard")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("c.txt"), "alpha");
  EXPECT_EQ(Get("hard"), "alpha");
  EXPECT_EQ(Entries(), (Names{"c.txt", "d", "hard"}));
}

TEST_F(CopyMoveDelete, MoveTakesALinkAsTheLink) {
  Put("target", "t");
  Link("target", "link");
  MakeTestFolder("d");
  fs_->MoveFile(P("link"), P("moved"));
  char buf[64] = {};
  ASSERT_EQ(::readlink(P("moved").c_str(), buf, sizeof buf - 1), 6);
  EXPECT_STREQ(buf, "target");
  EXPECT_EQ(Entries(), (Names{"d", "moved", "target"}));
}

// A second file system: /dev/shm is a tmpfs where the host has one.
class AcrossFileSystems : public CopyMoveDelete {
 protected:
  void SetUp() override {
    CopyMoveDelete::SetUp();
    char tmpl[] = "/dev/shm/zk-native-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm";
    other_ = tmpl;
    struct stat a, b;
    ASSERT_EQ(::stat(dir_.c_str(), &a), 0);
    ASSERT_EQ(::stat(other_.c_str(), &b), 0);
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  void TearDown() override {
    if (!other_.empty()) std::filesystem::remove_all(other_);
    CopyMoveDelete::TearDown();
  }
  std::string O(const std::string& name) const { return other_ + "/" + name; }
  std::string other_;
};

TEST_F(AcrossFileSystems, MoveCopiesThenRemovesTheSource) {
  std::string bytes(300000, 'x');
  Put("a.txt", bytes, 0640);
  SetMTime("a.txt", 1'200'000'000);
  fs_->MoveFile(P("a.txt"), O("a.txt"));
  EXPECT_FALSE(Exists("a.txt"));
  struct stat st;
  ASSERT_EQ(::stat(O("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 300000);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'200'000'000);

  Put("target", "t");
  Link(P("target"), "link");
  fs_->MoveFile(P("link"), other_);
  char buf[256] = {};
  EXPECT_EQ(::readlink(O("link").c_str(), buf, sizeof buf - 1), P("target").size());
  EXPECT_EQ(buf, P("target")) << "moved as the link";
  EXPECT_FALSE(Exists("link"));

  fs_->CopyFile(O("a.txt"), P("back.txt"), true);
  EXPECT_EQ(Get("back.txt"), bytes);
}

TEST_F(AcrossFileSystems, MoveOntoAnExistingFileKeepsBoth) {
  Put("a.txt", "alpha");
  int fd = ::open(O("a.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "beta", 4), 4);
  ::close(fd);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a.txt"), O("a.txt")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(std::filesystem::file_size(O("a.txt")), 4u);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a.txt"), O("no-folder/a.txt")); }), kPathNotFound);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other_),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left";
}

TEST_F(CopyMoveDelete, LinkThenUnlinkNeverReplaces) {
  using platform::posix::LinkThenUnlink;
  Put("a", "alpha");
  Put("b", "beta");
  EXPECT_EQ(FailureOf([&] { LinkThenUnlink(P("a"), P("b")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("a"), "alpha");
  EXPECT_EQ(Get("b"), "beta");
  EXPECT_EQ(FailureOf([&] { LinkThenUnlink(P("a"), P("none/c")); }), kPathNotFound);
  EXPECT_EQ(FailureOf([&] { LinkThenUnlink(P("none"), P("c")); }), kFileNotFound);
  EXPECT_TRUE(LinkThenUnlink(P("a"), P("c")));
  EXPECT_EQ(Entries(), (Names{"b", "c"}));
  EXPECT_EQ(Get("c"), "alpha");
}

// The other forms are the conformance suite's.
TEST_F(CopyMoveDelete, DeleteTakesTheLinkNotItsFile) {
  Put("a.txt", "A");
  Link(P("a.txt"), "link");
  fs_->DeleteFile(P("link"), false);
  EXPECT_EQ(Entries(), (Names{"a.txt"}));
}

TEST_F(CopyMoveDelete, RefusedByTheFileSystemForAnUnprivilegedUser) {
  Put("f", "x");
  MakeTestFolder("locked");
  ASSERT_EQ(::chmod(P("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);  // a folder that may be read, not written
  auto failure = [](const std::function<void()>& body) {
    try {
      body();
      return 0;
    } catch (const platform::Failure& f) {
      return f.Number();
    }
  };
  struct Case {
    const char* what;
    std::function<void()> body;
  } cases[] = {
      {"delete in a read-only folder", [&] { fs_->DeleteFile(P("f"), true); }},
      {"copy into a read-only folder", [&] { fs_->CopyFile(P("f"), P("g"), true); }},
      {"move out of a read-only folder", [&] { fs_->MoveFile(P("f"), P("locked/f")); }},
      {"copy from a locked folder", [&] { fs_->CopyFile(P("locked/*"), "/tmp", true); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zk_test::RunUnprivileged([&] { return failure(c.body); }), kPermissionDenied)
        << c.what;
  }
  EXPECT_EQ(Entries(), (Names{"f", "locked"}));
  EXPECT_EQ(Get("f"), "x");
}

TEST_F(CopyMoveDelete, NoDescriptorIsLeftOpenByAFailure) {
  Put("a.txt", "alpha");
  Put("b.txt", "beta", 0444);
  MakeTestFolder("d");
  const int before = zk_test::OpenDescriptorCount();
  for (int i = 0; i < 3; ++i) {
    FailureOf([&] { fs_->CopyFile(P("a.txt"), P("b.txt"), true); });
    FailureOf([&] { fs_->CopyFile(P("a.txt"), P("a.txt"), true); });
    FailureOf([&] { fs_->CopyFile("/proc/self/mem", P("mem"), true); });
    FailureOf([&] { fs_->CopyFile(P("*.none"), P("d"), true); });
    FailureOf([&] { fs_->MoveFile(P("a.txt"), P("b.txt")); });
    FailureOf([&] { fs_->GetFolder(P("d"))->Size(); });
    FailureOf([&] { fs_->GetFolder(P("d"))->Files(); });
    FailureOf([&] { fs_->OpenTextFile(P("d"), 1, false); });
    FailureOf([&] { fs_->OpenTextFile(P("none/x"), 2, true); });
  }
  EXPECT_EQ(zk_test::OpenDescriptorCount(), before);
}

// A wildcard delete takes its matches in the order of their inode numbers
// (about the order they were made in, the fastest to unlink): the files
// and the links to files that the pattern matches, no folder, no dangling
// link, nothing the pattern passes over ("other").
TEST_F(CopyMoveDelete, AWildcardDeleteListsItsMatchesByInodeNumber) {
  for (const char* name : {"m", "c", "x", "a", "k", "b"}) Put(name, name);
  Put("other", "o");
  MakeTestFolder("f");
  Link(P("a"), "l");
  Link(P("gone"), "d");
  std::vector<std::pair<ino_t, std::string>> expected;
  for (const char* name : {"m", "c", "x", "a", "k", "b", "f", "l", "d"}) {
    struct stat st;
    ASSERT_EQ(::lstat(P(name).c_str(), &st), 0) << name;
    if (S_ISREG(st.st_mode) || std::string(name) == "l") expected.emplace_back(st.st_ino, name);
  }
  std::sort(expected.begin(), expected.end());
  Names inOrder;
  for (const auto& [inode, name] : expected) inOrder.push_back(name);
  platform::posix::PosixPrimitives system;
  const auto folder = system.Open(tmp_.Path(), platform::core::Access::kList);
  Names listed = system.ListForRemoval(*folder, "?");
  EXPECT_EQ(listed, inOrder);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, system.List(*folder, platform::core::EntryKind::kFile, "?",
                                platform::core::Follow::kLinks))
      << "the matches of List, in another order";
}

}  // namespace
