// The facade over the native component, on real files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "fsobj/pFileSystemObject.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/registry/ObjectFactory.h"
#include "testsupport/Processes.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives a test its own temporary folder and a facade made by the default constructor. GoogleTest
// builds a new fixture for each test, so neither files nor LastErr carry over.
class NativeFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // was not made.
    ASSERT_TRUE(tmp_.Made());
    dir_ = tmp_.Path();
  }
  std::string P(const std::string& name) const { return tmp_.P(name); }
  void Put(const std::string& name, const std::string& bytes) const { tmp_.Put(name, bytes); }
  std::string Get(const std::string& name) const { return tmp_.Get(name); }

  // Declared first, so it is destroyed last, after the facade that worked in it.
  zk_test::TempFolder tmp_{"zk-facade"};
  fs::path dir_;
  pFileSystemObject fso_;
};

// A path that is missing or of the other kind is an answer and not a failure: the result is false
// and LastErr stays empty.
TEST_F(NativeFacade, ExistenceTests) {
  Put("f.txt", "x");
  fs::create_directory(dir_ / "d");
  struct Case {
    std::string path;
    bool file, folder;
  } cases[] = {
      {P("f.txt"), true, false},        {P("d"), false, true},
      {P("d/"), false, true},           {P("none"), false, false},
      {P("none/deeper"), false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fso_.FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(fso_.LastErr(), "");
    EXPECT_EQ(fso_.FolderExists(c.path), c.folder) << c.path;
    EXPECT_EQ(fso_.LastErr(), "");
  }
  // The length 3 keeps the zero byte and the "b"; built from the literal alone the string would be
  // just "a". Here false does come with a text, whose brackets are empty because no step is named.
  EXPECT_FALSE(fso_.FileExists(std::string("a\0b", 3)));
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.FileExists[]Bad file name or number");
}

TEST_F(NativeFacade, CopyMoveDelete) {
  Put("a.txt", "alpha");
  fso_.CopyFile(P("a.txt"), P("b.txt"));
  EXPECT_EQ(fso_.LastErr(), "");
  EXPECT_EQ(Get("b.txt"), "alpha");

  Put("b.txt", "beta");
  // With false as the third argument an existing target is a failure, and b.txt keeps "beta".
  fso_.CopyFile(P("a.txt"), P("b.txt"), false);
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.CopyFile[]File already exists");
  EXPECT_EQ(Get("b.txt"), "beta");

  fso_.MoveFile(P("a.txt"), P("c.txt"));
  EXPECT_EQ(fso_.LastErr(), "");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_EQ(Get("c.txt"), "alpha");

  fso_.DeleteFile(P("c.txt"));
  EXPECT_EQ(fso_.LastErr(), "");
  EXPECT_FALSE(fs::exists(dir_ / "c.txt"));
  // The second delete finds nothing, which is a failure and not a silent success.
  fso_.DeleteFile(P("c.txt"));
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.DeleteFile[]File not found");
}

TEST_F(NativeFacade, DataIsNeverLostByARefusedOperation) {
  Put("a.txt", "alpha");
  Put("b.txt", "beta");
  // Both links lead to the bytes of a.txt under another name. Comparing path texts would miss
  // that, and opening such a target for overwriting would empty the source before it is read.
  fs::create_hard_link(dir_ / "a.txt", dir_ / "hard.txt");
  fs::create_symlink(dir_ / "a.txt", dir_ / "soft.txt");

  for (const char* self : {"a.txt", "hard.txt", "soft.txt"}) {
    fso_.CopyFile(P("a.txt"), P(self));
    // Only the presence of a text is checked here, not its wording.
    EXPECT_NE(fso_.LastErr(), "") << "a copy onto itself must be refused: " << self;
    EXPECT_EQ(Get("a.txt"), "alpha") << self;
  }

  fso_.MoveFile(P("a.txt"), P("b.txt"));
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.MoveFile[]File already exists");
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(Get("b.txt"), "beta");

  // The folder holds four entries now: a.txt, b.txt, hard.txt and soft.txt. The same count at the
  // end shows that the calls without a match made nothing, such as a folder x, and removed
  // nothing.
  const int before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  fso_.CopyFile(P("*.none"), P("x/"));
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.CopyFile[]File not found");
  fso_.MoveFile(P("*.none"), dir_.string());
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.MoveFile[]File not found");
  fso_.DeleteFile(P("*.none"));
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.DeleteFile[]File not found");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), before);
}

TEST_F(NativeFacade, GetFileAndGetFolder) {
  Put("f.txt", "12345");
  auto file = fso_.GetFile(P("f.txt"));
  ASSERT_TRUE(file && file->IsObjReady());
  EXPECT_EQ(fso_.LastErr(), "");
  EXPECT_EQ(file->Name(), "f.txt");
  EXPECT_EQ(file->Path(), P("f.txt"));
  EXPECT_EQ(file->Size(), 5);

  auto missing = fso_.GetFile(P("none"));
  ASSERT_TRUE(missing) << "a wrapper, not an empty reference";
  EXPECT_FALSE(missing->IsObjReady());
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.GetFile[FS.GetFile]File not found");

  // The path exists but is a file, so GetFolder fails as it would for a path that is not there.
  auto notFolder = fso_.GetFolder(P("f.txt"));
  ASSERT_TRUE(notFolder);
  EXPECT_FALSE(notFolder->IsObjReady());
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.GetFolder[FS.GetFolder]Path not found");

  auto folder = fso_.GetFolder(dir_.string());
  ASSERT_TRUE(folder && folder->IsObjReady());
  // f.txt is the only file in the folder, so the folder's size is its 5 bytes.
  EXPECT_EQ(folder->Size(), 5);
  EXPECT_FALSE(folder->IsRootFolder());
  EXPECT_TRUE(fso_.GetFolder("/")->IsRootFolder());
}

// Tries the last size that fits a signed 32-bit number, 2147483647, and the first that does not,
// 2147483648.
TEST_F(NativeFacade, SizeOfSparseFilesAtTheThirtyTwoBitLimit) {
  struct Case {
    off_t bytes;
    bool overflows;
  } cases[] = {{2147483647, false}, {2147483648LL, true}};
  for (const Case& c : cases) {
    const std::string path = P("sparse");
    // Both rounds use the same name; O_TRUNC empties what the first one left.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing the bytes, so the test need not write 2 GiB to the disk.
    ASSERT_EQ(::ftruncate(fd, c.bytes), 0);
    ::close(fd);
    auto file = fso_.GetFile(path);
    ASSERT_TRUE(file->IsObjReady());
    if (c.overflows) {
      try {
        file->Size();
        // Reached only when Size returns instead of throwing.
        ADD_FAILURE() << "no overflow for " << c.bytes;
      } catch (const platform::Failure& f) {
        EXPECT_EQ(f.Number(), platform::err::kOverflow);
      }
    } else {
      EXPECT_EQ(file->Size(), c.bytes);
    }
    auto folder = fso_.GetFolder(dir_.string());
    // Going through Obj leaves out the wrapper's narrowing. The sparse file is alone in the
    // folder, so the sum equals its length.
    EXPECT_EQ(folder->Obj->Size(), c.bytes) << "the component's own size is not limited";
  }
}

TEST_F(NativeFacade, TextStreams) {
  const std::string path = P("TestTarvisk.txt");
  Put("TestTarvisk.txt", "old content that must go");
  // Mode 2 opens for writing and drops the old content.
  auto out = fso_.OpenTextFile(path, 2, true);
  ASSERT_EQ(fso_.LastErr(), "");
  out->WriteLine("WriteLine");
  out->WriteBlankLines(2);
  out->WriteStr("WriteStr");
  EXPECT_EQ(out->LastErr(), "");
  // Closing first keeps the check below from depending on when the stream passes its text on.
  out->CloseObj();
  EXPECT_EQ(Get("TestTarvisk.txt"), "WriteLine\r\n\r\n\r\nWriteStr");
  // 9 characters and CR LF make 11, two blank lines add 4 and the last text adds 8, which gives
  // 23.
  EXPECT_EQ(fs::file_size(path), 23u);

  auto in = fso_.OpenTextFile(path, 1, true);
  std::string lines;
  while (!in->AtEndOfStream()) lines += "[" + in->ReadLine() + "]";
  // The brackets make the two blank lines visible as empty pairs.
  EXPECT_EQ(lines, "[WriteLine][][][WriteStr]");
  EXPECT_EQ(in->ReadLine(), "");
  EXPECT_EQ(in->LastErr(), "Input past end of file");
  // Mode 1 only reads, so the write fails and its text replaces the one from ReadLine.
  in->WriteStr("x");
  EXPECT_EQ(in->LastErr(), "Bad file mode");
  in->CloseObj();

  // Mode 1 with true makes the missing file, which is empty and so at its end at once.
  auto created = fso_.OpenTextFile(P("new.txt"), 1, true);
  EXPECT_EQ(fso_.LastErr(), "");
  EXPECT_TRUE(created->AtEndOfStream());
  EXPECT_TRUE(fs::exists(dir_ / "new.txt"));

  auto refused = fso_.OpenTextFile(P("none.txt"), 1);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->IsObjReady());
  // The failure belongs to the facade's LastErr; the new stream wrapper has run nothing yet.
  EXPECT_EQ(refused->LastErr(), "");
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.OpenTextFile[FS.OpenTextFile]File not found");
}

// The chain creation on the native component: POSIX paths.
class NativeChain : public NativeFacade {
 protected:
  void SetUp() override {
    NativeFacade::SetUp();
    // Needs dir_, which the base SetUp fills. Relative paths then start in the temporary folder
    // and not where the test program runs.
    previous_ = platform::SetCurrentDirectoryHook([this] { return dir_.string(); });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    platform::SetCurrentDirectoryHook(previous_);
    NativeFacade::TearDown();
  }
  platform::CurrentDirectoryHook previous_;
};

TEST_F(NativeChain, CreatesEveryMissingLevel) {
  struct Case {
    std::string path;
    std::string expectFolder;
  } cases[] = {
      {P("a/b/c"), "a/b/c"},
      {P("a/b/c"), "a/b/c"},  // every level present: the same outcome
      {P("t/u/"), "t/u"},
      {"r/s", "r/s"},  // relative to the current directory
  };
  // The cases share one folder and run in order: the second finds the levels the first one made.
  for (const Case& c : cases) {
    auto folder = fso_.CreateFolder(c.path);
    EXPECT_EQ(fso_.LastErr(), "") << c.path;
    ASSERT_TRUE(folder && folder->IsObjReady()) << c.path;
    EXPECT_TRUE(fs::is_directory(dir_ / c.expectFolder)) << c.path;
  }
}

TEST_F(NativeChain, ALevelTakenByAFileLeavesTheChainIncomplete) {
  Put("file", "keep");
  auto folder = fso_.CreateFolder(P("file/x/y"));
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->IsObjReady());
  // rfind with position 0 matches only at the start, so this checks the member and the step and
  // leaves the description open.
  EXPECT_EQ(fso_.LastErr().rfind("pFileSystemObject.CreateFolder[FS.GetFolder]", 0), 0u)
      << fso_.LastErr();
  EXPECT_EQ(Get("file"), "keep");

  fso_.CreateFolder("");
  EXPECT_EQ(fso_.LastErr().rfind("pFileSystemObject.CreateFolder[FS.GetFolder]", 0), 0u)
      << "an empty path walks the current directory, then asks for the empty path";
}

}  // namespace

// A failure that a system call caused, through the component and through
// the facade: the number and the LastErr text as ever, and beside them the
// system's own error, the call and the path it was given. Causes that root
// meets too, so that the table holds wherever the tests run.
TEST_F(NativeFacade, AFailureKeepsWhatTheSystemSaid) {
  Put("file.txt", "x");
  Put("taken.txt", "y");
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("loop", dir_ / "loop");
  const platform::Ref<platform::FileSystem> component =
      platform::CreateObject(platform::kFileSystemObjectName);
  struct Case {
    const char* what;
    std::function<void(platform::FileSystem&)> onComponent;
    std::function<void(pFileSystemObject&)> onFacade;
    std::int32_t number;
    std::string lastErr;
    platform::SystemCause cause;
  } cases[] = {
      {"a file in a missing folder (ENOENT)",
       [&](platform::FileSystem& fs) { fs.GetFile(P("missing/f.txt")); },
       [&](pFileSystemObject& fso) { fso.GetFile(P("missing/f.txt")); },
       platform::err::kPathNotFound,
       "pFileSystemObject.GetFile[FS.GetFile]Path not found",
       {ENOENT, "stat", P("missing/f.txt")}},
      {"a file below a file (ENOTDIR)",
       [&](platform::FileSystem& fs) { fs.GetFile(P("file.txt/f.txt")); },
       [&](pFileSystemObject& fso) { fso.GetFile(P("file.txt/f.txt")); },
       platform::err::kPathNotFound,
       "pFileSystemObject.GetFile[FS.GetFile]Path not found",
       {ENOTDIR, "stat", P("file.txt/f.txt")}},
      {"a stream in a missing folder (ENOENT)",
       [&](platform::FileSystem& fs) {
         fs.OpenTextFile(P("missing/f.txt"), platform::iomode::kForReading, false);
       },
       [&](pFileSystemObject& fso) {
         fso.OpenTextFile(P("missing/f.txt"), platform::iomode::kForReading);
       },
       platform::err::kPathNotFound,
       "pFileSystemObject.OpenTextFile[FS.OpenTextFile]Path not found",
       {ENOENT, "openat2", P("missing")}},
      {"a delete in a missing folder (ENOENT)",
       [&](platform::FileSystem& fs) { fs.DeleteFile(P("missing/f.txt"), false); },
       [&](pFileSystemObject& fso) { fso.DeleteFile(P("missing/f.txt")); },
       platform::err::kPathNotFound,
       "pFileSystemObject.DeleteFile[]Path not found",
       {ENOENT, "openat2", P("missing")}},
      {"a wildcard in a missing folder (ENOENT)",
       [&](platform::FileSystem& fs) { fs.CopyFile(P("missing/*.txt"), P("folder"), true); },
       [&](pFileSystemObject& fso) { fso.CopyFile(P("missing/*.txt"), P("folder")); },
       platform::err::kPathNotFound,
       "pFileSystemObject.CopyFile[]Path not found",
       {ENOENT, "openat2", P("missing")}},
      {"a move onto a name that is there (EEXIST)",
       [&](platform::FileSystem& fs) { fs.MoveFile(P("file.txt"), P("taken.txt")); },
       [&](pFileSystemObject& fso) { fso.MoveFile(P("file.txt"), P("taken.txt")); },
       platform::err::kFileAlreadyExists,
       "pFileSystemObject.MoveFile[]File already exists",
       {EEXIST, "renameat2", "taken.txt"}},
      {"a stream through a link to itself (ELOOP)",
       [&](platform::FileSystem& fs) {
         fs.OpenTextFile(P("loop"), platform::iomode::kForReading, false);
       },
       [&](pFileSystemObject& fso) { fso.OpenTextFile(P("loop"), platform::iomode::kForReading); },
       platform::err::kPathFileAccess,
       "pFileSystemObject.OpenTextFile[FS.OpenTextFile]Path/File access error",
       {ELOOP, "openat", "loop"}},
      {"a folder opened as a text file: a check of the component's own",
       [&](platform::FileSystem& fs) {
         fs.OpenTextFile(P("folder"), platform::iomode::kForReading, false);
       },
       [&](pFileSystemObject& fso) {
         fso.OpenTextFile(P("folder"), platform::iomode::kForReading);
       },
       platform::err::kPermissionDenied,
       "pFileSystemObject.OpenTextFile[FS.OpenTextFile]Permission denied",
       {}},
  };
  for (const Case& c : cases) {
    try {
      c.onComponent(*component);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.Number(), c.number) << c.what;
      EXPECT_EQ(f.Description(), platform::StandardDescription(c.number)) << c.what;
      EXPECT_EQ(f.Cause(), c.cause) << c.what << ": " << f.Cause().Text();
    }
    c.onFacade(fso_);
    EXPECT_EQ(fso_.LastErr(), c.lastErr) << c.what;
    EXPECT_EQ(fso_.LastErrCause(), c.cause) << c.what << ": " << fso_.LastErrCause().Text();
    fso_.FileExists(P("file.txt"));
    EXPECT_EQ(fso_.LastErrCause(), platform::SystemCause{}) << c.what << ": kept past a success";
  }
}

// The cause of a write that the disk has no room for: the system's
// ENOSPC, for the copy's destination, whichever of the copy calls the
// kernel offered met it.
TEST_F(NativeFacade, AFullDiskIsNamedInTheCause) {
  fs::create_directory(dir_ / "disk");
  zk_test::SmallDisk disk(64 * 1024, P("disk"));
  if (!disk.Made()) GTEST_SKIP() << disk.Why();
  Put("big.bin", std::string(1 << 20, 'z'));
  fso_.CopyFile(P("big.bin"), disk.P("big.bin"));
  EXPECT_EQ(fso_.LastErr(), "pFileSystemObject.CopyFile[]Disk full");
  const platform::SystemCause cause = fso_.LastErrCause();
  EXPECT_EQ(cause.code, ENOSPC) << cause.Text();
  EXPECT_EQ(cause.path, "big.bin") << cause.Text();
  EXPECT_TRUE(cause.call == "copy_file_range" || cause.call == "sendfile" ||
              cause.call == "write" || cause.call == "pwrite")
      << cause.Text();
}

// EACCES, which root never meets: a file made in a folder its user may
// not write, by a child without privileges.
TEST_F(NativeFacade, ARefusedFolderIsNamedInTheCause) {
  fs::create_directory(dir_ / "ro");
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string path = P("ro/new.txt");
  const int code = zk_test::RunUnprivileged([&] {
    pFileSystemObject fso;
    fso.CreateTextFile(path);
    const platform::SystemCause cause = fso.LastErrCause();
    const bool as = fso.LastErr() ==
                        "pFileSystemObject.CreateTextFile[FS.CreateTextFile]"
                        "Permission denied" &&
                    cause == platform::SystemCause{EACCES, "openat", path};
    if (!as) std::fprintf(stderr, "%s | %s\n", fso.LastErr().c_str(), cause.Text().c_str());
    std::fflush(stderr);
    return as ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(path));
}
