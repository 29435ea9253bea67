// File and folder objects: bound to their path, read anew every time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "platform/host/CurrentDirectory.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/tests/NativeFixture.h"

namespace {

using namespace platform::err;
using platform::DateTime;
using zk_test::FailureOf;
using Names = std::vector<std::string>;

class Objects : public zk_test::NativeTest {
 protected:
  template <class T>
  static Names NamesOf(const platform::Ref<platform::Collection<T>>& items) {
    Names names;
    for (const auto& item : *items) names.push_back(item->Name());
    return names;
  }
};

TEST_F(Objects, FileProperties) {
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  Put("f.txt", "12345");
  MakeTestFolder("sub");
  const timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 250'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("f.txt").c_str(), times, 0), 0);

  auto file = fs_->GetFile(dir_ + "//sub/./../f.txt");
  EXPECT_EQ(file->Name(), "f.txt");
  EXPECT_EQ(file->Path(), P("f.txt"));
  EXPECT_EQ(file->ShortName(), "f.txt");
  EXPECT_EQ(file->ShortPath(), P("f.txt"));
  EXPECT_EQ(file->Size(), 5);
  EXPECT_EQ(file->DateLastModified(),
            DateTime(std::chrono::seconds(1'500'000'000) + std::chrono::milliseconds(250)));
  // The birth time where the file system keeps one, else the earlier of the
  // change and the modification time.
  struct statx sx;
  ASSERT_EQ(::statx(AT_FDCWD, P("f.txt").c_str(), 0, STATX_BTIME | STATX_CTIME, &sx), 0);
  const auto at = [](const statx_timestamp& t) {
    return DateTime(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
  };
  if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0)) {
    EXPECT_EQ(file->DateCreated(), at(sx.stx_btime));
    EXPECT_GE(file->DateCreated(), before);
  } else {
    EXPECT_EQ(file->DateCreated(), std::min(at(sx.stx_ctime), file->DateLastModified()));
  }

  Put("f.txt", "1234567");
  EXPECT_EQ(file->Size(), 7) << "read anew";
}

TEST(CreationTime, TheBirthTimeWhereOneIsReportedElseTheEarlierOfChangeAndModification) {
  using platform::posix::TimeStamp;
  const auto at = [](TimeStamp t) {
    return DateTime(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(t.sec) + std::chrono::nanoseconds(t.nsec)));
  };
  const TimeStamp changed{1'600'000'200, 5}, modified{1'600'000'100, 7};
  struct Case {
    const char* what;
    std::optional<TimeStamp> birth;
    TimeStamp changed, modified, created;
  } cases[] = {
      {"a birth time", TimeStamp{1'500'000'000, 9}, changed, modified, {1'500'000'000, 9}},
      {"a birth time after both",
       TimeStamp{1'700'000'000, 0},
       changed,
       modified,
       {1'700'000'000, 0}},
      {"none reported: modified is earlier", std::nullopt, changed, modified, modified},
      {"none reported: changed is earlier", std::nullopt, modified, changed, modified},
      // A file system that keeps no birth time for a file may report 0.
      {"a birth time of 0 is none", TimeStamp{0, 0}, changed, modified, modified},
      {"0 seconds and some nanoseconds is a time", TimeStamp{0, 1}, changed, modified, {0, 1}},
      {"before 1970 is a time", TimeStamp{-1, 0}, changed, modified, {-1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::posix::CreationTime(c.birth ? &*c.birth : nullptr, c.changed, c.modified),
              at(c.created))
        << c.what;
  }
}

TEST_F(Objects, FolderProperties) {
  MakeTestFolder("d");
  Put("d/f", "x");
  auto folder = fs_->GetFolder(P("d") + "/");
  EXPECT_EQ(folder->Name(), "d");
  EXPECT_EQ(folder->Path(), P("d"));
  EXPECT_EQ(folder->ShortName(), "d");
  EXPECT_EQ(folder->ShortPath(), P("d"));
  EXPECT_FALSE(folder->IsRootFolder());
  EXPECT_LE(folder->DateCreated(), std::chrono::system_clock::now() + std::chrono::seconds(2));
  auto parent = folder->ParentFolder();
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->Path(), dir_);

  auto root = fs_->GetFolder("//");
  EXPECT_EQ(root->Path(), "/");
  EXPECT_EQ(root->Name(), "");
  EXPECT_TRUE(root->IsRootFolder());
  EXPECT_EQ(root->ParentFolder(), nullptr);
  auto top = fs_->GetFolder("/tmp");
  EXPECT_EQ(top->ParentFolder()->Path(), "/");
}

TEST_F(Objects, CollectionsAreSortedSnapshots) {
  for (const char* name : {"b", "a", "B", "\xc3\xa9", "_", "10", "9", ".h"}) Put(name, name);
  MakeTestFolder("sub2");
  MakeTestFolder("Sub1");
  Link(P("a"), "link-to-file");
  Link(P("sub2"), "link-to-folder");
  Link(P("none"), "dangling");
  ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0644), 0);

  auto folder = fs_->GetFolder(dir_);
  auto files = folder->Files();
  const Names expected = {".h", "10", "9", "B", "_", "a", "b", "link-to-file", "\xc3\xa9"};
  EXPECT_EQ(NamesOf(files), expected);
  EXPECT_EQ(files->Count(), 9);
  EXPECT_EQ(files->Item(0)->Path(), P(".h"));
  EXPECT_EQ(files->Item(7)->Size(), 1) << "a link counts as its file";
  EXPECT_EQ(NamesOf(folder->SubFolders()), (Names{"Sub1", "link-to-folder", "sub2"}));

  for (int index : {-1, 9, 1 << 30}) {
    EXPECT_EQ(FailureOf([&] { files->Item(index); }), kInvalidCall) << index;
  }

  ASSERT_EQ(::unlink(P("a").c_str()), 0);
  Put("new", "n");
  EXPECT_EQ(files->Count(), 9) << "a snapshot";
  auto gone = files->Item(5);
  EXPECT_EQ(FailureOf([&] { gone->Size(); }), kFileNotFound);
  EXPECT_EQ(fs_->GetFolder(dir_)->Files()->Count(), 8) << "a new collection looks again";

  auto empty = fs_->GetFolder(P("Sub1"));
  EXPECT_EQ(empty->Files()->Count(), 0);
  EXPECT_EQ(empty->SubFolders()->Count(), 0);
}

TEST_F(Objects, EveryReadFailsOnceTheItemIsGone) {
  Put("f", "x");
  MakeTestFolder("d");
  auto file = fs_->GetFile(P("f"));
  auto folder = fs_->GetFolder(P("d"));
  ASSERT_EQ(::unlink(P("f").c_str()), 0);
  ASSERT_EQ(::rmdir(P("d").c_str()), 0);
  MakeTestFolder("f");  // a folder in the file's place is no file
  Put("d", "x");        // and a file in the folder's place no folder

  std::function<void()> fileReads[] = {
      [&] { file->Name(); },      [&] { file->Path(); },        [&] { file->ShortName(); },
      [&] { file->ShortPath(); }, [&] { file->DateCreated(); }, [&] { file->DateLastModified(); },
      [&] { file->Size(); },      [&] { file->Delete(true); },
  };
  for (auto& read : fileReads) EXPECT_EQ(FailureOf(read), kFileNotFound);
  std::function<void()> folderReads[] = {
      [&] { folder->Name(); },         [&] { folder->Path(); },
      [&] { folder->ShortName(); },    [&] { folder->ShortPath(); },
      [&] { folder->DateCreated(); },  [&] { folder->DateLastModified(); },
      [&] { folder->Size(); },         [&] { folder->Files(); },
      [&] { folder->SubFolders(); },   [&] { folder->ParentFolder(); },
      [&] { folder->IsRootFolder(); },
  };
  for (auto& read : folderReads) EXPECT_EQ(FailureOf(read), kPathNotFound);
  EXPECT_TRUE(Exists("f"));
}

// The root and a path that starts with "//"; the rest of the rule is the
// conformance suite's.
TEST_F(Objects, CreateFolderMakesOneLevel) {
  EXPECT_EQ(fs_->CreateFolder("/" + dir_ + "/new2/")->Path(), P("new2"));
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder("/"); }), kFileAlreadyExists);
  EXPECT_EQ(Entries(), (Names{"new2"}));
}

// The chain creation's call: the same folder and the same failure number as
// CreateFolder, reported and never thrown.
TEST_F(Objects, CreateFolderLevelReportsWhatCreateFolderRaises) {
  Put("f", "x");
  auto previous = platform::SetCurrentDirectoryHook([this] { return dir_; });
  struct Case {
    std::string path;
    int number;
    std::string made;  // the folder that is there afterwards, when it was made
  } cases[] = {
      {P("new"), 0, "new"},
      {P("new"), kFileAlreadyExists, ""},
      {P("new/"), kFileAlreadyExists, ""},
      {P("f"), kFileAlreadyExists, ""},
      {"/", kFileAlreadyExists, ""},
      {"/" + dir_ + "/./new/../new2/", 0, "new2"},
      {"rel", 0, "rel"},  // relative to the current directory
      {P("a/b"), kPathNotFound, ""},
      {P("f/b"), kPathNotFound, ""},
      {"", kBadFileName, ""},
      {P(std::string("n\0ul", 4)), kBadFileName, ""},
      {P(std::string(300, 'x')), kBadFileName, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_->CreateFolderLevel(c.path), c.number) << c.path;
    if (c.number == 0) {
      EXPECT_TRUE(Exists(c.made)) << c.path;
    } else {
      EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(c.path); }), c.number) << c.path;
    }
  }
  EXPECT_EQ(Entries(), (Names{"f", "new", "new2", "rel"}));

  // A current directory that cannot be read is reported like any failure.
  platform::SetCurrentDirectoryHook([]() -> std::string { platform::Raise(kPathNotFound); });
  EXPECT_EQ(fs_->CreateFolderLevel("rel2"), kPathNotFound);
  platform::SetCurrentDirectoryHook([]() -> std::string { throw std::runtime_error("cwd"); });
  EXPECT_EQ(fs_->CreateFolderLevel("rel2"), kInternal);
  platform::SetCurrentDirectoryHook(previous);
  EXPECT_EQ(Entries(), (Names{"f", "new", "new2", "rel"}));
}

TEST_F(Objects, FolderSizeSumsTheFilesOfTheWholeTree) {
  Put("a", std::string(100, 'a'));
  std::string path;
  for (int level = 0; level < 60; ++level) {  // deep enough to need a walk, not a loop
    path += (level ? "/" : "") + std::string("l") + std::to_string(level);
    MakeTestFolder(path);
    Put(path + "/f", std::string(static_cast<std::size_t>(level), 'x'));
  }
  ASSERT_EQ(::link(P("a").c_str(), P("l0/hard").c_str()), 0);  // counted by each name
  Link(P("a"), "l0/link-to-file");                             // not counted
  Link(dir_, "l0/link-to-folder");                             // not walked
  ASSERT_EQ(::mkfifo(P("l0/fifo").c_str(), 0644), 0);
  const std::int64_t expected = 100 + 59 * 60 / 2 + 100;
  EXPECT_EQ(fs_->GetFolder(dir_)->Size(), expected);
  EXPECT_EQ(fs_->GetFolder(P("l0/l1/l2"))->Size(), 59 * 60 / 2 - 1);
  EXPECT_EQ(fs_->GetFolder(P("l0/link-to-folder"))->Size(), expected) << "the top is followed";
}

TEST_F(Objects, DeleteThroughTheFileObject) {
  Put("ro", "r", 0444);
  auto file = fs_->GetFile(P("ro"));
  EXPECT_EQ(FailureOf([&] { file->Delete(false); }), kPermissionDenied);
  EXPECT_TRUE(Exists("ro"));
  file->Delete(true);
  EXPECT_FALSE(Exists("ro"));
  EXPECT_EQ(FailureOf([&] { file->Delete(true); }), kFileNotFound);
}

TEST_F(Objects, ASubFolderThatMayNotBeReadFailsTheSize) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  MakeTestFolder("locked");
  Put("locked/f", "x");
  ASSERT_EQ(::chmod(P("locked").c_str(), 0), 0);
  auto folder = fs_->GetFolder(dir_);
  int number = zk_test::RunUnprivileged([&] {
    try {
      folder->Size();
      return 0;
    } catch (const platform::Failure& f) {
      return f.Number();
    }
  });
  EXPECT_EQ(number, kPermissionDenied);
  ASSERT_EQ(::chmod(P("locked").c_str(), 0700), 0);
  EXPECT_EQ(folder->Size(), 1);
}

}  // namespace
