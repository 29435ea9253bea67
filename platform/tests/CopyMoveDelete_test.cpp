// CopyFile, MoveFile and DeleteFile: the main paths, and the rules that keep
// data safe when an operation is refused or fails half-way.
#include "platform/posix/CopyMoveDelete.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/tests/NativeFixture.h"

namespace {

using namespace platform::err;
using zk_test::FailureOf;
using Names = std::vector<std::string>;

// MTime follows a link to its file, while SetMTime stamps the link itself.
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

// Covers a small file with its mode and time, one of several megabytes and an empty one.
TEST_F(CopyMoveDelete, CopyKeepsTheSourceAndItsModeAndTime) {
  Put("a.txt", "alpha", 0640);
  // A time far in the past, so that a copy stamped with the current time would be noticed.
  SetMTime("a.txt", 1'000'000'000);
  fs_->CopyFile(P("a.txt"), P("b.txt"), false);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(Get("b.txt"), "alpha");
  EXPECT_EQ(Mode("b.txt"), 0640);
  EXPECT_EQ(MTime("b.txt").tv_sec, 1'000'000'000);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt"})) << "no temporary file is left";

  // 3,145,745 bytes: the odd 17 at the end make the last block a partial one for any buffer of an
  // even size.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The product is formed before the shift, so byte 1 is 7919 >> 3 = 989, of which the low 8 bits,
  // 221, are kept.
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
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(Get("status").rfind("Name:", 0), 0u);
}

TEST_F(CopyMoveDelete, CopyThatFailsHalfWayLeavesNoTrace) {
  // Reading /proc/self/mem at offset 0 fails with EIO.
  Put("keep", "keep");
  // The destination is a new name here and an existing file in the next call, so a failure is
  // tried both when creating and when replacing.
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile("/proc/self/mem", P("mem"), true); }), kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile("/proc/self/mem", P("keep"), true); }), kPathFileAccess);
  EXPECT_EQ(Get("keep"), "keep") << "an existing destination is never half-written";
  EXPECT_EQ(Entries(), Names{"keep"}) << "the temporary file is removed";
}

TEST_F(CopyMoveDelete, DestinationForms) {
  Put("a.txt", "alpha");
  MakeFolder("d");
  struct Case {
    std::string destination;
    int number;
    std::string lands;  // where the copy is, "" for nowhere
  } cases[] = {
      {P("new.txt"), 0, "new.txt"},
      {P("d"), 0, "d/a.txt"},
      {P("d/"), 0, "d/a.txt"},
      {dir_ + "//d//", 0, "d/a.txt"},
      {P("missing/"), kPathNotFound, ""},
      {P("missing/x.txt"), kPathNotFound, ""},
      {P("a.txt/x"), kPathNotFound, ""},
      {"", kBadFileName, ""},
  };
  for (const Case& c : cases) {
    ::unlink(P("d/a.txt").c_str());
    ::unlink(P("new.txt").c_str());
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), c.destination, false); }), c.number)
        << c.destination;
    if (!c.lands.empty()) {
      EXPECT_EQ(Get(c.lands), "alpha") << c.destination;
    }
  }
  EXPECT_EQ(Entries(), (Names{"a.txt", "d"}));
}

TEST_F(CopyMoveDelete, SourceForms) {
  Put("a.txt", "alpha");
  MakeFolder("d");
  Link(P("none"), "dangling");
  struct Case {
    std::string source;
    int number;
  } cases[] = {
      {P("none"), kFileNotFound},
      {P("dangling"), kFileNotFound},
      {P("no-folder/a.txt"), kPathNotFound},
      {P("d"), kFileNotFound},  // CopyFile copies files
      {P("a.txt/"), kFileNotFound},
      {"", kFileNotFound},
      {P(std::string("a.txt\0x", 7)), kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(c.source, P("copy"), true); }), c.number) << c.source;
    EXPECT_EQ(FailureOf([&] { fs_->MoveFile(c.source, P("moved")); }), c.number) << c.source;
  }
  EXPECT_EQ(Entries(), (Names{"a.txt", "d", "dangling"}));
}

TEST_F(CopyMoveDelete, CopyReplacesOnlyWhatItMay) {
  Put("a.txt", "alpha");
  struct Case {
    const char* what;
    int mode;
    bool overwrite;
    int number;
    const char* after;
  } cases[] = {
      {"no overwrite", 0644, false, kFileAlreadyExists, "beta"},
      {"overwrite", 0644, true, 0, "alpha"},
      {"read-only with overwrite", 0444, true, kPermissionDenied, "beta"},
      {"read-only without overwrite", 0444, false, kFileAlreadyExists, "beta"},
  };
  for (const Case& c : cases) {
    Put("b.txt", "beta", c.mode);
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("b.txt"), c.overwrite); }), c.number)
        << c.what;
    EXPECT_EQ(Get("b.txt"), c.after) << c.what;
  }
  // A folder in the way of the copied file's name is not replaced.
  MakeFolder("d");
  MakeFolder("d/a.txt");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("d/"), true); }), kFileAlreadyExists);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt", "d"}));
}

TEST_F(CopyMoveDelete, CopyOntoItselfIsRefusedByAnyName) {
  Put("a.txt", "alpha");
  ASSERT_EQ(::link(P("a.txt").c_str(), P("hard.txt").c_str()), 0);
  Link(P("a.txt"), "soft.txt");
  MakeFolder("d");
  Link(P("a.txt"), "d/a.txt");  // the same names in the destination folder
  Link(P("a.txt"), "d/soft.txt");
  const std::string sources[] = {P("a.txt"), P("soft.txt")};
  const std::string destinations[] = {P("a.txt"), dir_ + "/./a.txt", P("hard.txt"), P("soft.txt"),
                                      P("d")};
  for (const std::string& source : sources) {
    for (const std::string& destination : destinations) {
      for (bool overwrite : {true, false}) {
        EXPECT_EQ(FailureOf([&] { fs_->CopyFile(source, destination, overwrite); }),
                  kPermissionDenied)
            << source << " onto " << destination;
        EXPECT_EQ(Get("a.txt"), "alpha");
      }
    }
  }
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("*.txt"), dir_, true); }), kPermissionDenied);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(Entries(), (Names{"a.txt", "d", "hard.txt", "soft.txt"}));
  EXPECT_EQ(Entries("d"), (Names{"a.txt", "soft.txt"}));
}

TEST_F(CopyMoveDelete, WildcardsCopyEveryMatchingFile) {
  Put("a.txt", "A");
  Put("b.txt", "B");
  Put(".hidden.txt", "H");
  Put("c.log", "C");
  MakeFolder("folder.txt");
  Link(P("c.log"), "link.txt");
  MakeFolder("out");
  fs_->CopyFile(P("*.txt"), P("out"), true);
  EXPECT_EQ(Entries("out"), (Names{"a.txt", "b.txt", "link.txt"}));
  EXPECT_EQ(Get("out/link.txt"), "C") << "a link copies its file's bytes";

  fs_->CopyFile(P(".*"), P("out/"), true);
  EXPECT_EQ(Entries("out"), (Names{".hidden.txt", "a.txt", "b.txt", "link.txt"}));

  Put("a.txt", "new A");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("?.txt"), P("out"), false); }), kFileAlreadyExists);
  EXPECT_EQ(Get("out/a.txt"), "A");
  fs_->CopyFile(P("?.txt"), P("out"), true);
  EXPECT_EQ(Get("out/a.txt"), "new A");
}

TEST_F(CopyMoveDelete, AWildcardThatMatchesNothingChangesNothing) {
  Put("a.txt", "A");
  MakeFolder("d.none");
  MakeFolder("out");
  struct Case {
    std::string source, destination;
    int number;
  } cases[] = {
      {P("*.none"), P("out"), kFileNotFound},
      {P("*.txt"), P("missing"), kPathNotFound},  // the destination must be a folder
      {P("*.txt"), P("a.txt"), kPathNotFound},
      {P("no-folder/*"), P("out"), kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(c.source, c.destination, true); }), c.number)
        << c.source << " to " << c.destination;
    EXPECT_EQ(FailureOf([&] { fs_->MoveFile(c.source, c.destination); }), c.number)
        << c.source << " to " << c.destination;
  }
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("*.none"), true); }), kFileNotFound);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("no-folder/*"), true); }), kPathNotFound);
  EXPECT_EQ(Entries(), (Names{"a.txt", "d.none", "out"}));
  EXPECT_EQ(Entries("out"), Names{});
}

TEST_F(CopyMoveDelete, MoveRenamesAndNeverReplaces) {
  Put("a.txt", "alpha", 0600);
  MakeFolder("d");
  fs_->MoveFile(P("a.txt"), P("b.txt"));
  fs_->MoveFile(P("b.txt"), P("d"));
  fs_->MoveFile(P("d/b.txt"), P("d/c.txt"));
  fs_->MoveFile(P("d/c.txt"), dir_ + "/");
  EXPECT_EQ(Entries(), (Names{"c.txt", "d"}));
  EXPECT_EQ(Get("c.txt"), "alpha");
  EXPECT_EQ(Mode("c.txt"), 0600);

  Put("other", "other");
  ASSERT_EQ(::link(P("c.txt").c_str(), P("hard").c_str()), 0);
  for (const char* destination : {"other", "hard", "c.txt"}) {
    EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), P(destination)); }), kFileAlreadyExists)
        << destination;
    EXPECT_EQ(Get("c.txt"), "alpha");
    EXPECT_EQ(Get("other"), "other");
    EXPECT_EQ(Get("hard"), "alpha");
  }
  Put("d/c.txt", "in d");
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), P("d/")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("d/c.txt"), "in d");
  EXPECT_EQ(Entries(), (Names{"c.txt", "d", "hard", "other"}));
}

TEST_F(CopyMoveDelete, MoveTakesALinkAsTheLink) {
  Put("target", "t");
  Link("target", "link");
  MakeFolder("d");
  fs_->MoveFile(P("link"), P("moved"));
  // readlink writes no terminator. The zeroed buffer and the size less one supply it, and 6 is the
  // length of "target".
  char buf[64] = {};
  ASSERT_EQ(::readlink(P("moved").c_str(), buf, sizeof buf - 1), 6);
  EXPECT_STREQ(buf, "target");
  EXPECT_EQ(Entries(), (Names{"d", "moved", "target"}));
}

TEST_F(CopyMoveDelete, MoveWithAWildcard) {
  Put("a.txt", "A");
  Put("b.txt", "B");
  Put("c.log", "C");
  MakeFolder("out");
  Put("out/b.txt", "old B");
  // Sorted by name: a.txt goes, then b.txt is refused.
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("*.txt"), P("out")); }), kFileAlreadyExists);
  EXPECT_EQ(Entries(), (Names{"b.txt", "c.log", "out"}));
  EXPECT_EQ(Entries("out"), (Names{"a.txt", "b.txt"}));
  EXPECT_EQ(Get("out/b.txt"), "old B");
  EXPECT_EQ(Get("b.txt"), "B");
}

// A second file system: /dev/shm is a tmpfs where the host has one.
class AcrossFileSystems : public CopyMoveDelete {
 protected:
  void SetUp() override {
    // The base goes first because dir_ is compared below. A skip in SetUp keeps the test body from
    // running, but TearDown still runs.
    CopyMoveDelete::SetUp();
    char tmpl[] = "/dev/shm/zk-native-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm";
    // Stored before the checks that may skip or fail, so that TearDown removes the folder in those
    // cases too.
    other_ = tmpl;
    struct stat a, b;
    ASSERT_EQ(::stat(dir_.c_str(), &a), 0);
    ASSERT_EQ(::stat(other_.c_str(), &b), 0);
    // On one file system a plain rename would do, and the copying path would go untested.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  void TearDown() override {
    // The name is empty when mkdtemp failed, and then there is nothing to remove.
    if (!other_.empty()) std::filesystem::remove_all(other_);
    CopyMoveDelete::TearDown();
  }
  std::string O(const std::string& name) const { return other_ + "/" + name; }
  std::string other_;
};

// rename cannot cross file systems, so the bytes, the mode and the time have to be carried over
// before the source goes.
TEST_F(AcrossFileSystems, MoveCopiesThenRemovesTheSource) {
  std::string bytes(300000, 'x');
  Put("a.txt", bytes, 0640);
  SetMTime("a.txt", 1'200'000'000);
  fs_->MoveFile(P("a.txt"), O("a.txt"));
  EXPECT_FALSE(Exists("a.txt"));
  struct stat st;
  ASSERT_EQ(::stat(O("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 300000);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'200'000'000);

  Put("target", "t");
  // The target is an absolute path, so the link's text still leads to it from the other file
  // system.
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
  // Made by hand, since this file belongs in other_ and not in the fixture's own folder.
  int fd = ::open(O("a.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "beta", 4), 4);
  ::close(fd);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a.txt"), O("a.txt")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(std::filesystem::file_size(O("a.txt")), 4u);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a.txt"), O("no-folder/a.txt")); }), kPathNotFound);
  EXPECT_EQ(Get("a.txt"), "alpha");
  // Counts the entries: the a.txt made above must be the only one after both refused moves.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other_),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left";
}

// Calls the function directly, within one file system: an existing destination, a missing
// destination folder and a missing source each have their own number.
TEST_F(CopyMoveDelete, LinkThenUnlinkNeverReplaces) {
  using platform::posix::LinkThenUnlink;
  Put("a", "alpha");
  Put("b", "beta");
  EXPECT_EQ(FailureOf([&] { LinkThenUnlink(P("a"), P("b")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("a"), "alpha");
  EXPECT_EQ(Get("b"), "beta");
  EXPECT_EQ(FailureOf([&] { LinkThenUnlink(P("a"), P("none/c")); }), kPathNotFound);
  EXPECT_EQ(FailureOf([&] { LinkThenUnlink(P("none"), P("c")); }), kFileNotFound);
  // Needs a to be there still, so it also shows that the failures before it left the source in
  // place.
  EXPECT_TRUE(LinkThenUnlink(P("a"), P("c")));
  EXPECT_EQ(Entries(), (Names{"b", "c"}));
  EXPECT_EQ(Get("c"), "alpha");
}

TEST_F(CopyMoveDelete, DeleteRemovesFilesOnly) {
  Put("a.txt", "A");
  MakeFolder("d");
  Link(P("a.txt"), "link");
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {P("link"), 0},  // the link goes, its file stays
      {P("a.txt"), 0},         {P("a.txt"), kFileNotFound}, {P("no-folder/a.txt"), kPathNotFound},
      {P("d"), kFileNotFound}, {P("d/"), kFileNotFound},    {"", kFileNotFound},
  };
  Names after[] = {{"a.txt", "d"}, {"d"}, {"d"}, {"d"}, {"d"}, {"d"}, {"d"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(cases[i].path, false); }), cases[i].number)
        << cases[i].path;
    EXPECT_EQ(Entries(), after[i]) << cases[i].path;
  }
}

TEST_F(CopyMoveDelete, AReadOnlyFileGoesOnlyWithForce) {
  Put("ro", "r", 0444);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("ro"), false); }), kPermissionDenied);
  EXPECT_TRUE(Exists("ro"));
  fs_->DeleteFile(P("ro"), true);
  EXPECT_FALSE(Exists("ro"));

  // Among wildcard matches, one read-only file refuses the whole delete.
  Put("a.txt", "A");
  Put("b.txt", "B", 0400);
  Put("c.txt", "C");
  Put("keep.log", "K");
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("*.txt"), false); }), kPermissionDenied);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt", "c.txt", "keep.log"}));
  fs_->DeleteFile(P("*.txt"), true);
  EXPECT_EQ(Entries(), Names{"keep.log"});
}

TEST_F(CopyMoveDelete, RefusedByTheFileSystemForAnUnprivilegedUser) {
  Put("f", "x");
  MakeFolder("locked");
  ASSERT_EQ(::chmod(P("locked").c_str(), 0), 0);
  // Comes after the entries are made, since a folder without write permission takes no new ones.
  // Names in it can still be looked up, so the refusals concern the change and not the search.
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);  // a folder that may be read, not written
  // A body that does not fail gives 0, which the comparison below then reports as a mismatch.
  auto failure = [](const std::function<void()>& body) {
    try {
      body();
      return 0;
    } catch (const platform::Failure& f) {
      return f.Number();
    }
  };
  // The last row copies to /tmp, outside the read-only folder, so that its refusal comes from
  // listing the locked source.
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
  MakeFolder("d");
  // Counted after the set-up, so that only descriptors opened in the loop can make a difference.
  const int before = zk_test::OpenDescriptorCount();
  // What the calls answer is not checked here; only the count afterwards matters, and repeating
  // them makes a leak add up.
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

}  // namespace
