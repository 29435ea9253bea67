// Real faults of the native component, met through the facade and the
// wrappers: a full disk, folders the caller may not write or enter, a file
// removed under its object, sizes past 32 bits, malformed names, names that
// are not UTF-8, and one line of 100 MB.
//
// Permission tests run in a forked child that, when the tests run as root,
// drops to nobody (uid/gid 65534) first: root passes every mode check. The
// child reports through gtest as usual and its exit status tells the parent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "platform/core/StreamText.h"
#include "platform/posix/NativeFileSystem.h"
#include "testsupport/Processes.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class NativeFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.Made());
    dir_ = tmp_.Path();
    // Open to everyone, so that nobody can reach what lies inside.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  std::string P(const std::string& name) const { return tmp_.P(name); }
  void Put(const std::string& name, const std::string& bytes) const { tmp_.Put(name, bytes); }

  // Runs `body` in a child process as nobody (when running as root); the
  // child's gtest failures fail this test.
  void AsNobody(const std::function<void()>& body) {
    const int code = zk_test::RunUnprivileged([&] {
      body();
      fflush(stdout);
      return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_NE(code, 255) << "could not become nobody, or the child threw or died";
    EXPECT_EQ(code, 0) << "the child's checks failed (see above)";
  }

  // Removed with the fixture, the folders a test locked included.
  zk_test::TempFolder tmp_{"zk-native"};
  fs::path dir_;
};

// Expects `call` to throw platform::Failure with `number`.
void ExpectFailure(const std::function<void()>& call, std::int32_t number,
                   const std::string& what) {
  try {
    call();
    ADD_FAILURE() << what << ": nothing thrown, expected failure " << number;
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.Number(), number) << what << ": " << f.Description();
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what() << " is not a platform::Failure";
  }
}

std::string Std(std::int32_t number) { return std::string(platform::StandardDescription(number)); }

TEST_F(NativeFaults, WritesToAFullDiskAreReportedNotLost) {
  zk_test::SmallDisk disk;
  if (!disk.Made()) GTEST_SKIP() << "no small disk to fill: " << disk.Why();
  pFileSystemObject fso;
  auto stream = fso.OpenTextFile(disk.P("full.txt"), 2, true);
  ASSERT_EQ(fso.LastErr(), "");
  ASSERT_TRUE(stream && stream->IsObjReady());
  // Enough text to pass any buffer; a buffered stream reports at the latest
  // when it is closed.
  const std::string chunk(64 * 1024, 'z');
  std::string reported;
  for (int i = 0; i < 64 && reported.empty(); ++i) {
    stream->WriteLine(chunk);
    reported = stream->LastErr();
  }
  if (reported.empty()) {
    try {
      stream->CloseObj();
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.Number(), platform::err::kDiskFull);
      reported = f.Description();
    }
  }
  EXPECT_EQ(reported, Std(platform::err::kDiskFull));
}

TEST_F(NativeFaults, AFolderTheCallerMayNotWriteRefusesNewFoldersAndCopies) {
  fs::create_directory(dir_ / "ro");
  Put("source.txt", "keep me");
  ASSERT_EQ(chmod(P("ro").c_str(), 0555), 0);
  AsNobody([&] {
    pFileSystemObject fso;
    // The component reports the level it could not make...
    ExpectFailure([&] { platform::posix::MakeFileSystem()->CreateFolder(P("ro/new")); },
                  platform::err::kPermissionDenied, "CreateFolder");
    // ...the facade passes over it and reports that the chain is not there.
    auto folder = fso.CreateFolder(P("ro/new/deeper"));
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->IsObjReady());
    EXPECT_EQ(fso.LastErr().rfind("pFileSystemObject.CreateFolder[FS.GetFolder]", 0), 0u)
        << fso.LastErr();
    fso.CopyFile(P("source.txt"), P("ro/copy.txt"));
    EXPECT_EQ(fso.LastErr(),
              "pFileSystemObject.CopyFile[]" + Std(platform::err::kPermissionDenied));
    auto stream = fso.OpenTextFile(P("ro/new.txt"), 2, true);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream->IsObjReady());
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.OpenTextFile[FS.OpenTextFile]" +
                                 Std(platform::err::kPermissionDenied));
  });
  EXPECT_FALSE(fs::exists(dir_ / "ro" / "new"));
  EXPECT_FALSE(fs::exists(dir_ / "ro" / "copy.txt"));
}

TEST_F(NativeFaults, AParentFolderTheCallerMayNotEnterDeniesEveryRequest) {
  fs::create_directory(dir_ / "locked");
  Put("locked/f.txt", "inside");
  fs::create_directory(dir_ / "locked" / "sub");
  ASSERT_EQ(chmod(P("locked").c_str(), 0700), 0);  // root's alone
  AsNobody([&] {
    pFileSystemObject fso;
    const std::string denied = Std(platform::err::kPermissionDenied);
    struct Case {
      const char* what;
      std::function<void()> run;
      std::string lastErr;
    } cases[] = {
        {"GetFile", [&] { EXPECT_FALSE(fso.GetFile(P("locked/f.txt"))->IsObjReady()); },
         "pFileSystemObject.GetFile[FS.GetFile]" + denied},
        {"GetFolder", [&] { EXPECT_FALSE(fso.GetFolder(P("locked/sub"))->IsObjReady()); },
         "pFileSystemObject.GetFolder[FS.GetFolder]" + denied},
        {"OpenTextFile",
         [&] { EXPECT_FALSE(fso.OpenTextFile(P("locked/f.txt"), 1)->IsObjReady()); },
         "pFileSystemObject.OpenTextFile[FS.OpenTextFile]" + denied},
        {"CopyFile", [&] { fso.CopyFile(P("locked/f.txt"), P("out.txt")); },
         "pFileSystemObject.CopyFile[]" + denied},
        {"MoveFile", [&] { fso.MoveFile(P("locked/f.txt"), P("out.txt")); },
         "pFileSystemObject.MoveFile[]" + denied},
        {"DeleteFile", [&] { fso.DeleteFile(P("locked/f.txt"), true); },
         "pFileSystemObject.DeleteFile[]" + denied},
        {"FileExists", [&] { EXPECT_FALSE(fso.FileExists(P("locked/f.txt"))); },
         "pFileSystemObject.FileExists[]" + denied},
        {"FolderExists", [&] { EXPECT_FALSE(fso.FolderExists(P("locked/sub"))); },
         "pFileSystemObject.FolderExists[]" + denied},
    };
    for (const Case& c : cases) {
      c.run();
      EXPECT_EQ(fso.LastErr(), c.lastErr) << c.what;
    }
  });
  // Nothing inside was touched.
  EXPECT_TRUE(fs::exists(dir_ / "locked" / "f.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

TEST_F(NativeFaults, ReadsOfAFileRemovedUnderItsObjectFail) {
  Put("gone.txt", "soon gone");
  pFileSystemObject fso;
  auto file = fso.GetFile(P("gone.txt"));
  ASSERT_TRUE(file && file->IsObjReady());
  ASSERT_TRUE(fs::remove(dir_ / "gone.txt"));
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"Size", [&] { file->Size(); }},
      {"DateCreated", [&] { file->DateCreated(); }},
      {"DateLastModified", [&] { file->DateLastModified(); }},
      {"Delete", [&] { file->Delete(); }},
  };
  for (const auto& [what, read] : reads) ExpectFailure(read, platform::err::kFileNotFound, what);
  EXPECT_TRUE(file->IsObjReady());
  EXPECT_EQ(fso.LastErr(), "");  // the reads touch no last-error text
}

TEST_F(NativeFaults, SizesPastThirtyTwoBitsOverflowAndAreNeverCut) {
  struct Case {
    const char* name;
    off_t size;
    bool fits;
  } cases[] = {
      {"max.bin", 2147483647, true},
      {"over.bin", 2147483648, false},
      {"huge.bin", off_t{1} << 40, false},
  };
  pFileSystemObject fso;
  for (const Case& c : cases) {
    fs::create_directory(dir_ / c.name);  // a folder of one file, for pFolder.Size
    const std::string path = P(std::string(c.name) + "/" + c.name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, c.size), 0) << "sparse files unsupported here";
    close(fd);
    auto file = fso.GetFile(path);
    auto folder = fso.GetFolder(P(c.name));
    ASSERT_TRUE(file->IsObjReady() && folder->IsObjReady());
    if (c.fits) {
      EXPECT_EQ(file->Size(), 2147483647);
      EXPECT_EQ(folder->Size(), 2147483647);
    } else {
      ExpectFailure([&] { file->Size(); }, platform::err::kOverflow, c.name);
      ExpectFailure([&] { folder->Size(); }, platform::err::kOverflow, c.name);
    }
  }
}

TEST_F(NativeFaults, MalformedNamesFailWithBadFileName) {
  Put("a", "the file a names, were the path cut at its NUL");
  const std::string nul = P("a") + std::string(1, '\0') + "b";
  const std::string tooLong = P(std::string(NAME_MAX + 1, 'n'));
  const std::string bad = Std(platform::err::kBadFileName);
  for (const std::string& path : {nul, tooLong}) {
    const std::string what = path == nul ? "embedded NUL" : "name past NAME_MAX";
    pFileSystemObject fso;
    EXPECT_FALSE(fso.FileExists(path));
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.FileExists[]" + bad) << what;
    EXPECT_FALSE(fso.FolderExists(path));
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.FolderExists[]" + bad) << what;
    EXPECT_FALSE(fso.GetFile(path)->IsObjReady());
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.GetFile[FS.GetFile]" + bad) << what;
    EXPECT_FALSE(fso.OpenTextFile(path, 2, true)->IsObjReady());
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.OpenTextFile[FS.OpenTextFile]" + bad) << what;
    fso.CopyFile(P("a"), path);
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.CopyFile[]" + bad) << what;
    fso.DeleteFile(path);
    EXPECT_EQ(fso.LastErr(), "pFileSystemObject.DeleteFile[]" + bad) << what;
    ExpectFailure([&] { platform::posix::MakeFileSystem()->CreateFolder(path); },
                  platform::err::kBadFileName, what + " CreateFolder");
  }
  // The file that the path cut at its NUL would name is untouched.
  std::ifstream in(dir_ / "a");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "the file a names, were the path cut at its NUL");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(NativeFaults, NamesThatAreNotUtf8AreBytesLikeAnyOther) {
  const std::string names[] = {
      "\xff\xfe",           // bytes no UTF-8 text holds
      "bad\xc3(.txt",       // a lead byte without its continuation
      "\xc0\xaf",           // an overlong "/"
      "\xed\xa0\x80 half",  // a lone surrogate
      "latin1-\xe9t\xe9",   // ISO 8859-1
  };
  pFileSystemObject fso;
  for (const std::string& name : names) {
    const std::string path = P(name);
    auto out = fso.OpenTextFile(path, 2, true);
    ASSERT_EQ(fso.LastErr(), "") << name;
    out->WriteLine(name);
    EXPECT_EQ(out->LastErr(), "");
    out->CloseObj();
    EXPECT_TRUE(fso.FileExists(path)) << name;
    auto file = fso.GetFile(path);
    ASSERT_TRUE(file->IsObjReady()) << name;
    EXPECT_EQ(file->Name(), name);
    EXPECT_EQ(file->Path(), path);
    auto in = fso.OpenTextFile(path, 1);
    EXPECT_EQ(in->ReadLine(), name);
    EXPECT_EQ(in->LastErr(), "");
    in->CloseObj();
    const std::string folder = P("dir " + name);
    EXPECT_TRUE(fso.CreateFolder(folder)->IsObjReady()) << fso.LastErr();
    EXPECT_TRUE(fs::is_directory(folder));
    fso.CopyFile(path, folder + "/" + name);
    EXPECT_EQ(fso.LastErr(), "");
    EXPECT_TRUE(fso.FileExists(folder + "/" + name));
  }
  // The folder lists each of them under its own bytes.
  auto files = fso.GetFolder(dir_.string())->Files();
  std::set<std::string> listed;
  for (auto f : *files) listed.insert(f->Name());
  for (const std::string& name : names) EXPECT_TRUE(listed.count(name)) << name;
}

// The peak resident size of the process so far, in kB.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A line as long as the stream hands out (16 MiB) comes back whole and
// costs a small multiple of itself; a line of 100 MB fails with 7 once the
// bound is passed, at no more cost than the bound.
TEST_F(NativeFaults, ALineAtTheBoundComesBackWholeAndALongerOneFailsInBoundedMemory) {
  constexpr size_t kBound = platform::stream::kMaxLineBytes;
  struct Case {
    const char* name;
    size_t length;
  };
  for (const Case& c : {Case{"bound.txt", kBound}, Case{"long.txt", 100u * 1024 * 1024}}) {
    SCOPED_TRACE(c.name);
    {
      // Written in pieces, so that the peak below is the reader's alone.
      std::ofstream out(dir_ / c.name, std::ios::binary);
      std::string piece(1024 * 1024, 'q');
      piece.front() = 'A';
      out << piece;
      piece.front() = 'q';
      for (size_t i = 2; i < c.length / piece.size(); ++i) out << piece;
      piece.back() = 'Z';
      out << piece << "\r\n";
    }
    pFileSystemObject fso;
    auto in = fso.OpenTextFile(P(c.name), 1);
    ASSERT_TRUE(in->IsObjReady()) << fso.LastErr();
    const long before = PeakKb();
    const std::string got = in->ReadLine();
    const long grown = PeakKb() - before;
    if (c.length <= kBound) {
      EXPECT_EQ(in->LastErr(), "");
      ASSERT_EQ(got.size(), c.length);
      EXPECT_EQ(got.front(), 'A');
      EXPECT_EQ(got.back(), 'Z');
      EXPECT_EQ(got.find_first_not_of('q', 1), c.length - 1);
      EXPECT_TRUE(in->AtEndOfStream());
    } else {
      EXPECT_EQ(in->LastErr(), "Out of memory");
      EXPECT_EQ(got, "");
    }
    in->CloseObj();
    // The line itself, a copy or two on its way out, and buffers: not a
    // multiple of it per byte read, and never more than the bound's.
    if (before > 0) {
      EXPECT_LT(grown, 5L * static_cast<long>(kBound / 1024)) << "peak grew by " << grown << " kB";
      std::cout << "[ figures  ] reading the line raised the peak by " << grown / 1024 << " MB\n";
    }
  }
}

}  // namespace
