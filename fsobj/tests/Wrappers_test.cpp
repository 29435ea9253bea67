#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fsobj/pDrive.h"
#include "fsobj/pFile.h"
#include "fsobj/pFileSystemObject.h"
#include "fsobj/pFolder.h"
#include "fsobj/pTextStream.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/RecordingFileSystem.h"

namespace {

using platform::Failure;
using zk_test::ScriptedDrive;
using zk_test::ScriptedFile;
using zk_test::ScriptedFolder;

// Gives the number of the Failure that f throws, or 0 when f completes. Any other exception passes
// through and fails the test, so it cannot be mistaken for success.
int NumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.Number();
  }
  return 0;
}

TEST(FileWrapper, EmptyFilledAndDeleted) {
  pFile file;
  EXPECT_FALSE(file.IsObjReady());
  // The lambdas refer to the file variable itself, so they see whatever Obj holds when they run.
  // Here it is still empty.
  const std::function<void()> reads[] = {
      [&] { file.Name(); },      [&] { file.Path(); },        [&] { file.ShortName(); },
      [&] { file.ShortPath(); }, [&] { file.DateCreated(); }, [&] { file.DateLastModified(); },
      [&] { file.Size(); },      [&] { file.Delete(); },
  };
  for (const auto& read : reads) EXPECT_EQ(NumberOf(read), platform::err::kObjectNotSet);

  auto obj = std::make_shared<ScriptedFile>();
  obj->name = "a.txt";
  obj->path = "/x/a.txt";
  file.Obj = obj;
  EXPECT_TRUE(file.IsObjReady());
  EXPECT_EQ(file.Name(), "a.txt");
  EXPECT_EQ(file.ShortPath(), "/x/a.txt");
  file.Delete();
  EXPECT_EQ(obj->deletes, 1);
  EXPECT_FALSE(obj->lastForce) << "Delete without an argument does not force";
  EXPECT_TRUE(file.IsObjReady()) << "Delete keeps the object";
  // Name() answered "a.txt" a moment ago. Failing now shows that the wrapper asks the object again
  // instead of keeping the earlier answer.
  obj->failure = Failure(53);
  EXPECT_EQ(NumberOf([&] { file.Name(); }), 53) << "reads after removal fail to the caller";

  // Once obj is reset, the wrapper holds the only strong reference. The weak pointer can expire
  // only if assigning nullptr really drops it and no copy is kept elsewhere.
  std::weak_ptr<ScriptedFile> watch = obj;
  obj.reset();
  file.Obj = nullptr;
  EXPECT_TRUE(watch.expired()) << "emptying Obj releases the component's object";
  EXPECT_FALSE(file.IsObjReady());
}

// Size() answers in 32 bits while the component counts in 64. 2147483647 is the largest value that
// fits, and one more has to fail. The last case, 4294967301, has 5 in its low 32 bits, so a plain
// cast would return a believable 5 instead of the overflow failure.
TEST(FileWrapper, SizeIsNeverTruncated) {
  struct Case {
    std::int64_t bytes;
    int failure;
  } cases[] = {
      {0, 0},
      {2147483647, 0},
      {2147483648LL, platform::err::kOverflow},
      {4294967296LL + 5, platform::err::kOverflow},
  };
  for (const Case& c : cases) {
    auto obj = std::make_shared<ScriptedFile>();
    obj->size = c.bytes;
    pFile file;
    file.Obj = obj;
    pFolder folder;
    auto fobj = std::make_shared<ScriptedFolder>();
    fobj->size = c.bytes;
    folder.Obj = fobj;
    if (c.failure == 0) {
      EXPECT_EQ(file.Size(), c.bytes);
      EXPECT_EQ(folder.Size(), c.bytes);
    } else {
      EXPECT_EQ(NumberOf([&] { file.Size(); }), c.failure) << c.bytes;
      EXPECT_EQ(NumberOf([&] { folder.Size(); }), c.failure) << c.bytes;
    }
  }
}

TEST(FolderWrapper, EmptyFailsEveryRead) {
  pFolder folder;
  EXPECT_FALSE(folder.IsObjReady());
  // ParentFolder and IsRootFolder are in the list too: an empty wrapper fails on them rather than
  // answering null or false.
  const std::function<void()> reads[] = {
      [&] { folder.Name(); },        [&] { folder.Path(); },         [&] { folder.Files(); },
      [&] { folder.SubFolders(); },  [&] { folder.ParentFolder(); }, [&] { folder.IsRootFolder(); },
      [&] { folder.DateCreated(); }, [&] { folder.Size(); },         [&] { folder.ShortName(); },
  };
  for (const auto& read : reads) EXPECT_EQ(NumberOf(read), platform::err::kObjectNotSet);
}

TEST(Wrappers, AttributesAndTheReadsBesideThemPassTheComponentsAnswers) {
  pFile file;
  pFolder folder;
  // Attributes() without an argument reads and with one it sets. Both forms must fail while Obj is
  // empty, so this loop has to run before the objects are assigned below.
  const std::function<void()> members[] = {
      [&] { file.Attributes(); },       [&] { file.Attributes(1); },
      [&] { file.DateLastAccessed(); }, [&] { file.Type(); },
      [&] { file.ParentFolder(); },     [&] { folder.Attributes(); },
      [&] { folder.Attributes(1); },    [&] { folder.DateLastAccessed(); },
      [&] { folder.Type(); },
  };
  for (const auto& member : members) EXPECT_EQ(NumberOf(member), platform::err::kObjectNotSet);

  const platform::DateTime when{std::chrono::seconds(1'400'000'000)};
  auto parent = std::make_shared<ScriptedFolder>();
  auto fileObj = std::make_shared<ScriptedFile>();
  // Read-only is 1 and archive 32, which makes the 33 expected below. For the folder, directory 16
  // and hidden 2 make 18.
  fileObj->attributes = platform::attr::kReadOnly | platform::attr::kArchive;
  fileObj->accessed = when;
  fileObj->type = "plain text document";
  fileObj->parent = parent;
  file.Obj = fileObj;
  parent->attributes = platform::attr::kDirectory | platform::attr::kHidden;
  parent->accessed = when;
  parent->type = "File Folder";
  folder.Obj = parent;
  EXPECT_EQ(file.Attributes(), 33);
  EXPECT_EQ(file.DateLastAccessed(), when);
  EXPECT_EQ(file.Type(), "plain text document");
  EXPECT_EQ(file.ParentFolder(), parent) << "the component's own object, unwrapped";
  EXPECT_EQ(folder.Attributes(), 18);
  EXPECT_EQ(folder.DateLastAccessed(), when);
  EXPECT_EQ(folder.Type(), "File Folder");
  // The value goes to the component as it is; the component decides which
  // bits it sets.
  file.Attributes(-1);
  // The scripted object stores what it is given, so -1 arriving unchanged shows that the wrapper
  // masks no bits.
  EXPECT_EQ(fileObj->attributes, -1);
  folder.Attributes(0);
  EXPECT_EQ(parent->attributes, 0);

  fileObj->failure = Failure(70);
  parent->failure = Failure(76);
  EXPECT_EQ(NumberOf([&] { file.Attributes(1); }), 70) << "a refused change passes to the caller";
  EXPECT_EQ(NumberOf([&] { file.Type(); }), 70);
  EXPECT_EQ(NumberOf([&] { folder.Attributes(); }), 76);
  EXPECT_EQ(NumberOf([&] { folder.DateLastAccessed(); }), 76);
  // The refused Attributes(1) above left the stored value as it was.
  EXPECT_EQ(fileObj->attributes, -1);
}

// The members that copy, move, delete and open: 91 on an empty wrapper,
// the component's own outcome otherwise (failures pass, as every member's
// do), and the object bound to where it went.
TEST(TreeWrappers, EmptyFailAndFilledReachTheComponent) {
  pFile noFile;
  pFolder noFolder;
  const std::function<void()> members[] = {
      [&] { noFile.Copy("x"); },
      [&] { noFile.Move("x"); },
      [&] { noFile.OpenAsTextStream(); },
      [&] { noFolder.Copy("x"); },
      [&] { noFolder.Move("x"); },
      [&] { noFolder.Delete(); },
      [&] { noFolder.CreateTextFile("x"); },
  };
  for (const auto& member : members) EXPECT_EQ(NumberOf(member), platform::err::kObjectNotSet);

  auto fs = std::make_shared<zk_test::MemoryFileSystem>();
  fs->CreateFolder("/d");
  pFolder folder;
  folder.Obj = fs->GetFolder("/d");
  auto out = folder.CreateTextFile("a.txt");
  ASSERT_TRUE(out->IsObjReady());
  out->WriteLine("alpha");
  out->CloseObj();
  EXPECT_EQ(NumberOf([&] { folder.CreateTextFile("a.txt", false); }),
            platform::err::kFileAlreadyExists);
  auto wide = folder.CreateTextFile("u.txt", true, true);
  wide->WriteStr("u");
  wide->CloseObj();
  EXPECT_EQ(fs->Tree().files.at("/d/u.txt"), std::string("\xFF\xFEu\x00", 4));

  pFile file;
  file.Obj = fs->GetFile("/d/a.txt");
  file.Copy("/d/b.txt");
  EXPECT_EQ(NumberOf([&] { file.Copy("/d/b.txt", false); }), platform::err::kFileAlreadyExists);
  file.Move("/d/c.txt");
  EXPECT_EQ(file.Path(), "/d/c.txt");
  auto in = file.OpenAsTextStream();
  EXPECT_EQ(in->ReadAll(), "alpha\r\n");
  in->CloseObj();
  EXPECT_EQ(NumberOf([&] { file.OpenAsTextStream(1, 1); }), platform::err::kInvalidCall);

  folder.Copy("/copy");
  EXPECT_TRUE(fs->FileExists("/copy/b.txt"));
  folder.Move("/moved");
  EXPECT_EQ(folder.Path(), "/moved");
  folder.Delete();
  EXPECT_FALSE(fs->FolderExists("/moved"));
  EXPECT_EQ(NumberOf([&] { folder.Delete(); }), platform::err::kPathNotFound);
  EXPECT_TRUE(fs->FolderExists("/copy"));
}

// A stream whose members fail while `failure` is set.
struct FakeStream final : platform::TextStream {
  // Run at the start of a member, and expected to throw. While it is empty, members succeed.
  std::function<void()> raise;
  std::string written;
  int closes = 0;
  void Check() {
    if (raise) raise();
  }
  // The count goes up before the check, so a close that fails is counted too. The writing and
  // skipping members check first and therefore leave no trace when they fail.
  void Close() override { ++closes, Check(); }
  // The comma operator runs Check() first, and the value after it is returned only if nothing was
  // thrown.
  bool AtEndOfLine() override { return Check(), true; }
  bool AtEndOfStream() override { return Check(), true; }
  std::string ReadLine() override { return Check(), "line"; }
  std::string ReadAll() override { return Check(), "all"; }
  void Write(const std::string& t) override { Check(), written += t; }
  void WriteLine(const std::string& t) override { Check(), written += t + "\r\n"; }
  void WriteBlankLines(std::int32_t n) override {
    Check();
    while (n-- > 0) written += "\r\n";
  }
  std::string Read(std::int32_t n) override { return Check(), std::string(n, 'r'); }
  void Skip(std::int32_t n) override { Check(), skipped += n; }
  void SkipLine() override { Check(), ++skippedLines; }
  // Line and Column answer with different numbers, so a wrapper that mixed up the two would be
  // noticed.
  std::int32_t Line() override { return Check(), 3; }
  std::int32_t Column() override { return Check(), 7; }
  std::int32_t skipped = 0;
  int skippedLines = 0;
};

TEST(TextStreamWrapper, EmptyWrapperGivesNeutralResultsAndADescription) {
  pTextStream s;
  EXPECT_FALSE(s.IsObjReady());
  // False is also the answer when the question could not be asked, so a caller needs LastErr to
  // tell "not at the end" from a failure.
  EXPECT_FALSE(s.AtEndOfStream());
  EXPECT_FALSE(s.LastErr().empty());
  EXPECT_FALSE(s.AtEndOfLine());
  EXPECT_EQ(s.ReadLine(), "");
  EXPECT_EQ(s.ReadAll(), "");
  s.WriteStr("x");
  s.WriteLine("x");
  s.WriteBlankLines(1);
  EXPECT_EQ(s.LastErr(), "Object variable not set");
  // CloseObj is the exception among the stream members here: it throws on an empty wrapper instead
  // of filling LastErr.
  EXPECT_EQ(NumberOf([&] { s.CloseObj(); }), platform::err::kObjectNotSet);
}

TEST(TextStreamWrapper, FailureThenSuccess) {
  auto obj = std::make_shared<FakeStream>();
  pTextStream s;
  s.Obj = obj;
  obj->raise = [] { throw Failure(61); };
  s.WriteLine("a");
  EXPECT_EQ(s.LastErr(), "Disk full") << "the bare description";
  EXPECT_EQ(s.ReadLine(), "");
  EXPECT_EQ(s.LastErr(), "Disk full");
  obj->raise = [] { throw Failure(62); };
  EXPECT_FALSE(s.AtEndOfStream()) << "a failing end test answers False";
  EXPECT_EQ(s.LastErr(), "Input past end of file");
  obj->raise = nullptr;
  s.WriteStr("b");
  // A member that completes empties the text which the failed end test left behind.
  EXPECT_EQ(s.LastErr(), "");
  EXPECT_EQ(s.ReadLine(), "line");
  EXPECT_TRUE(s.AtEndOfStream());
  s.WriteBlankLines(2);
  // One "b" and two line ends. The "a" from the failed WriteLine is missing because the fake
  // checks before it writes.
  EXPECT_EQ(obj->written, "b\r\n\r\n");

  obj->raise = [] { throw Failure(75); };
  s.WriteStr("c");
  EXPECT_EQ(NumberOf([&] { s.CloseObj(); }), 75) << "CloseObj lets its failure pass";
  EXPECT_EQ(s.LastErr(), "Path/File access error") << "CloseObj leaves LastErr alone";
  EXPECT_TRUE(s.IsObjReady()) << "CloseObj keeps Obj";
  // The close was passed on once although it failed; the wrapper does not try again.
  EXPECT_EQ(obj->closes, 1);
}

TEST(DriveWrapper, EmptyThenFilledReadsEveryMemberAnew) {
  pDrive drive;
  EXPECT_FALSE(drive.IsObjReady());
  const std::function<void()> reads[] = {
      [&] { drive.AvailableSpace(); }, [&] { drive.FreeSpace(); }, [&] { drive.TotalSize(); },
      [&] { drive.DriveLetter(); },    [&] { drive.DriveType(); }, [&] { drive.FileSystem(); },
      [&] { drive.IsReady(); },        [&] { drive.Path(); },      [&] { drive.RootFolder(); },
      [&] { drive.SerialNumber(); },   [&] { drive.ShareName(); }, [&] { drive.VolumeName(); },
  };
  for (const auto& read : reads) EXPECT_EQ(NumberOf(read), platform::err::kObjectNotSet);

  auto obj = std::make_shared<ScriptedDrive>();
  obj->available = 10;
  obj->free = 20;
  obj->total = 30;
  obj->letter = "C";
  obj->type = platform::drivetype::kNetwork;
  obj->fileSystem = "NTFS";
  obj->path = "C:";
  obj->root = std::make_shared<ScriptedFolder>();
  obj->serial = -123456789;  // the serial's 32 bits, the high one set
  obj->shareName = R"(\\server\share)";
  obj->volumeName = "DATA";
  drive.Obj = obj;
  EXPECT_TRUE(drive.IsObjReady());
  EXPECT_EQ(drive.AvailableSpace(), 10);
  EXPECT_EQ(drive.FreeSpace(), 20);
  EXPECT_EQ(drive.TotalSize(), 30);
  EXPECT_EQ(drive.DriveLetter(), "C");
  EXPECT_EQ(drive.DriveType(), 3);
  EXPECT_EQ(drive.FileSystem(), "NTFS");
  EXPECT_TRUE(drive.IsReady());
  EXPECT_EQ(drive.Path(), "C:");
  EXPECT_EQ(drive.RootFolder(), obj->root) << "the component's own folder, unwrapped";
  EXPECT_EQ(drive.SerialNumber(), -123456789);
  EXPECT_EQ(drive.ShareName(), R"(\\server\share)");
  EXPECT_EQ(drive.VolumeName(), "DATA");
  EXPECT_EQ(obj->reads.size(), 12u) << "each read asks the component";
  drive.Path();
  EXPECT_EQ(obj->reads.size(), 13u) << "nothing is kept";

  obj->failure = platform::Failure(platform::err::kDiskNotReady);
  for (const auto& read : reads) {
    EXPECT_EQ(NumberOf(read), platform::err::kDiskNotReady) << "failures pass to the caller";
  }
}

TEST(DriveWrapper, SpaceIsNeverTruncated) {
  // Drives of any size give their bytes as the component has them: past
  // 2 GiB and 4 GiB (where a 32-bit read would fail or wrap), a 5 TiB
  // drive, and the largest number the component can give.
  const std::int64_t cases[] = {
      0,
      2147483647,
      2147483648LL,
      (std::int64_t{1} << 32) + 1,
      std::int64_t{5} << 40,
      (std::int64_t{1} << 40) + 7,
      std::numeric_limits<std::int64_t>::max(),
  };
  for (const std::int64_t bytes : cases) {
    auto obj = std::make_shared<ScriptedDrive>();
    obj->available = bytes;
    obj->free = bytes - bytes / 4;
    obj->total = bytes - bytes / 8;
    pDrive drive;
    drive.Obj = obj;
    std::int64_t available = -1, free = -1, total = -1;
    EXPECT_EQ(NumberOf([&] { available = drive.AvailableSpace(); }), 0) << bytes;
    EXPECT_EQ(NumberOf([&] { free = drive.FreeSpace(); }), 0) << bytes;
    EXPECT_EQ(NumberOf([&] { total = drive.TotalSize(); }), 0) << bytes;
    EXPECT_EQ(available, obj->available) << bytes;
    EXPECT_EQ(free, obj->free) << "FreeSpace reads its own number, " << bytes;
    EXPECT_EQ(total, obj->total) << "TotalSize reads its own number, " << bytes;
  }
}

TEST(DriveWrapper, TheDriveOfAFileAndOfAFolder) {
  pFile file;
  pFolder folder;
  EXPECT_EQ(NumberOf([&] { file.Drive(); }), platform::err::kObjectNotSet);
  EXPECT_EQ(NumberOf([&] { folder.Drive(); }), platform::err::kObjectNotSet);
  auto drive = std::make_shared<ScriptedDrive>();
  auto fileObj = std::make_shared<ScriptedFile>();
  auto folderObj = std::make_shared<ScriptedFolder>();
  // One drive object is given to both, so comparing pointers below shows that each wrapper hands
  // out the component's own object and not a copy.
  fileObj->drive = folderObj->drive = drive;
  file.Obj = fileObj;
  folder.Obj = folderObj;
  EXPECT_EQ(file.Drive(), drive);
  EXPECT_EQ(folder.Drive(), drive);
  fileObj->failure = platform::Failure(platform::err::kFileNotFound);
  EXPECT_EQ(NumberOf([&] { file.Drive(); }), platform::err::kFileNotFound);
}

// Read, Skip, SkipLine, Line and Column: the stream's answer when it
// completes; the neutral value ("", 0) and the bare description when it
// fails, on an empty wrapper too; a later success empties LastErr.
TEST(TextStreamWrapper, ReadSkipAndPositionFollowThePattern) {
  pTextStream empty;
  EXPECT_EQ(empty.Read(2), "");
  EXPECT_EQ(empty.LastErr(), "Object variable not set");
  for (const auto& member :
       std::vector<std::function<void()>>{[&] { empty.Skip(1); }, [&] { empty.SkipLine(); }}) {
    member();
    EXPECT_EQ(empty.LastErr(), "Object variable not set");
  }
  EXPECT_EQ(empty.Line(), 0);
  EXPECT_EQ(empty.Column(), 0);
  EXPECT_EQ(empty.LastErr(), "Object variable not set");

  auto obj = std::make_shared<FakeStream>();
  pTextStream s;
  s.Obj = obj;
  obj->raise = [] { throw Failure(62); };
  EXPECT_EQ(s.Read(3), "");
  EXPECT_EQ(s.LastErr(), "Input past end of file");
  s.Skip(4);
  s.SkipLine();
  EXPECT_EQ(obj->skipped, 0);
  obj->raise = [] { throw Failure(52); };
  EXPECT_EQ(s.Column(), 0) << "a failing read of the position answers 0";
  EXPECT_EQ(s.LastErr(), "Bad file name or number");

  obj->raise = nullptr;
  EXPECT_EQ(s.Line(), 3);
  EXPECT_EQ(s.LastErr(), "");
  EXPECT_EQ(s.Column(), 7);
  EXPECT_EQ(s.Read(3), "rrr");
  s.Skip(4);
  s.SkipLine();
  EXPECT_EQ(s.LastErr(), "");
  EXPECT_EQ(obj->skipped, 4);
  EXPECT_EQ(obj->skippedLines, 1);
}

}  // namespace

// The drive of the component in memory is a RAM disk of 1 TiB: pDrive gives
// its sizes, which a 32-bit read could not hold, while pFile's Size keeps
// its 32-bit check. pDrive leaves LastErr alone.
TEST(DriveWrapper, ADriveOfATebibyteGivesItsSizes) {
  constexpr std::int64_t kTebibyte = std::int64_t{1} << 40;
  constexpr std::int64_t kBigFile = std::int64_t{3} << 30;  // a sparse file of 3 GiB
  auto memory = std::make_shared<zk_test::MemoryFileSystem>();
  memory->Tree().files["/big.iso"] = "";
  memory->Tree().sizes["/big.iso"] = kBigFile;
  pFileSystemObject fso(memory);

  const std::shared_ptr<pDrive> drive = fso.GetDrive("/");
  ASSERT_TRUE(drive->IsObjReady()) << fso.LastErr();
  EXPECT_EQ(drive->TotalSize(), kTebibyte);
  EXPECT_EQ(drive->FreeSpace(), kTebibyte - kBigFile);
  EXPECT_EQ(drive->AvailableSpace(), kTebibyte - kBigFile);
  EXPECT_EQ(fso.LastErr(), "");

  const std::shared_ptr<pFile> big = fso.GetFile("/big.iso");
  ASSERT_TRUE(big->IsObjReady()) << fso.LastErr();
  EXPECT_EQ(NumberOf([&] { big->Size(); }), platform::err::kOverflow);
  EXPECT_EQ(big->Obj->Size(), kBigFile);
  pDrive ofTheFile;
  ofTheFile.Obj = big->Drive();
  EXPECT_EQ(ofTheFile.TotalSize(), kTebibyte) << "the drive of a file, read the same way";

  fso.DeleteFile("/nowhere.txt");
  ASSERT_NE(fso.LastErr(), "");
  const std::string failed = fso.LastErr();
  EXPECT_EQ(drive->TotalSize(), kTebibyte);
  EXPECT_EQ(fso.LastErr(), failed) << "a drive's read neither sets nor clears LastErr";
}

// A file and a folder reached through what they share (platform::Entry),
// over the component in memory: each member answers for the entry's own
// kind, and a move or a delete through the base acts on the entry.
TEST(Entries, AFileAndAFolderThroughTheirBase) {
  auto memory = std::make_shared<zk_test::MemoryFileSystem>();
  memory->Tree().folders.insert("/a");
  memory->Tree().files["/a/b.txt"] = "xyz";
  const platform::Ref<platform::File> file = memory->GetFile("/a/b.txt");
  const platform::Ref<platform::Folder> folder = memory->GetFolder("/a");
  struct Case {
    platform::Ref<platform::Entry> entry;
    std::string name, parent, movedTo;
    bool directory;
    std::int64_t size;
    int missing;  // what a read fails with once the entry is gone
  } cases[] = {
      {file, "b.txt", "/a", "/c.txt", false, 3, platform::err::kFileNotFound},
      {folder, "a", "/", "/d", true, 3, platform::err::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Entry& e = *c.entry;
    EXPECT_EQ(e.Name(), c.name);
    EXPECT_EQ(e.Size(), c.size);
    EXPECT_EQ((e.Attributes() & platform::attr::kDirectory) != 0, c.directory);
    EXPECT_EQ(e.Type(), c.directory ? "File Folder" : "TXT File");
    ASSERT_NE(e.ParentFolder(), nullptr);
    EXPECT_EQ(e.ParentFolder()->Path(), c.parent);
    EXPECT_EQ(e.Drive()->Path(), "/");
  }
  // The file first, out of the folder, then the folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.entry->Move(c.movedTo);
    EXPECT_EQ(c.entry->Path(), c.movedTo) << "bound to where it went";
    c.entry->Delete(false);
    EXPECT_EQ(NumberOf([&] { c.entry->Name(); }), c.missing);
  }
  EXPECT_FALSE(memory->FileExists("/c.txt"));
  EXPECT_FALSE(memory->FolderExists("/d"));
  EXPECT_EQ(memory->Tree().files.size(), 0u);
}

// A double over the bases of testsupport/FileSystemDouble.h writes only the
// members its test reads; every other member fails with 5, through the
// wrappers as through the interface.
TEST(Doubles, AShortDoubleFailsTheMembersItLeavesOut) {
  struct NamedFile final : zk_test::FileDouble {
    std::string Name() override { return "n.txt"; }
    std::string Path() override { return "/n.txt"; }
    std::string ShortName() override { return Name(); }
    std::string ShortPath() override { return Path(); }
    platform::DateTime DateCreated() override { return {}; }
    platform::DateTime DateLastModified() override { return {}; }
    std::int64_t Size() override { return 1; }
  };
  struct NamedFolder final : zk_test::FolderDouble {
    std::string Name() override { return "n"; }
    std::string Path() override { return "/n"; }
    std::string ShortName() override { return Name(); }
    std::string ShortPath() override { return Path(); }
    platform::DateTime DateCreated() override { return {}; }
    platform::DateTime DateLastModified() override { return {}; }
    std::int64_t Size() override { return 0; }
    platform::Ref<platform::FileCollection> Files() override { return nullptr; }
    platform::Ref<platform::FolderCollection> SubFolders() override { return nullptr; }
    bool IsRootFolder() override { return false; }
  };
  pFile file;
  file.Obj = std::make_shared<NamedFile>();
  pFolder folder;
  folder.Obj = std::make_shared<NamedFolder>();
  EXPECT_EQ(file.Name(), "n.txt");
  EXPECT_EQ(folder.Path(), "/n");
  const std::function<void()> leftOut[] = {
      [&] { file.Attributes(); },       [&] { file.Attributes(1); },
      [&] { file.DateLastAccessed(); }, [&] { file.Type(); },
      [&] { file.ParentFolder(); },     [&] { file.Drive(); },
      [&] { file.Copy("x"); },          [&] { file.Move("x"); },
      [&] { file.Delete(); },           [&] { file.OpenAsTextStream(); },
      [&] { folder.Attributes(); },     [&] { folder.Type(); },
      [&] { folder.ParentFolder(); },   [&] { folder.Drive(); },
      [&] { folder.Copy("x"); },        [&] { folder.Move("x"); },
      [&] { folder.Delete(); },         [&] { folder.CreateTextFile("f"); },
  };
  for (const auto& member : leftOut) EXPECT_EQ(NumberOf(member), platform::err::kInvalidCall);
}
