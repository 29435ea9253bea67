// The Windows component on real files of drive C:: what only Windows has
// (drive letters, short names, the read-only attribute, names without case,
// the platform's wildcards, sharing) and its failure numbers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "platform/host/win32/WinError.h"
#include "platform/registry/ObjectFactory.h"
#include "platform/win32/tests/WinFixture.h"

// After the component's headers: winioctl.h needs the types of windows.h,
// which they include with the project's settings.
// clang-format off
#include <winioctl.h>
// clang-format on

namespace {

namespace err = platform::err;
using zk_test::FailureOf;
using zk_test::W;

// Runs the file system object against real files and checks both what it leaves on the disk and
// which failure number it gives. The tests on this class share the fixture's `fs_` and its scratch
// folder `root_`, set files up with Put and SetReadOnly, and look at the result with Get, Exists
// and Names. FailureOf runs a call and gives back its failure number, 0 where it succeeds, so a
// refusal is compared like a value. After a refused call a test often lists the folder as well, to
// prove that nothing was made, lost or left half done. The factory, error and size tests stand
// outside the fixture; the size test makes its own folders, as it needs a file system that takes
// huge files.
class Win32Component : public zk_test::WinScratch {};

// A drive letter that names no drive of this system, as "Q:".
std::string MissingDrive() {
  // Bit 0 stands for A:, bit 1 for B: and so on, so 'Q' is tested with 1 << 16.
  const DWORD drives = GetLogicalDrives();
  // Goes from Y: down to D:. Z: is left out, as are A: to C:. With every letter from D: to Y: in
  // use the result is empty, which the caller has to check.
  for (char c = 'Y'; c > 'C'; --c) {
    if (!(drives & (1u << (c - 'A')))) return std::string(1, c) + ":";
  }
  return {};
}

TEST(Win32Factory, TheRegisteredNameMakesTheWindowsComponent) {
  auto fs = platform::CreateObject("Scripting.FileSystemObject");
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->Syntax(), platform::PathSyntax::Windows);
  EXPECT_TRUE(fs->FolderExists("C:\\"));
  // Another case than the folder is usually stored in: the lookup must not depend on it.
  EXPECT_TRUE(fs->FolderExists("c:\\WINDOWS\\system32"));
}

// Asks FailureNumber directly, without a file, so codes that are hard to bring about on a real
// disk (a full disk, a CRC error) are covered too. Several codes may share a number: access
// denied, a sharing violation and a lock violation all give 70.
TEST(Win32Errors, EveryCodeGoesToTheClassicNumber) {
  const struct {
    DWORD code;
    std::int32_t number;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 53},
      {ERROR_PATH_NOT_FOUND, 76},
      {ERROR_BAD_NETPATH, 76},
      {ERROR_ACCESS_DENIED, 70},
      {ERROR_SHARING_VIOLATION, 70},
      {ERROR_LOCK_VIOLATION, 70},
      {ERROR_FILE_EXISTS, 58},
      {ERROR_ALREADY_EXISTS, 58},
      {ERROR_DISK_FULL, 61},
      {ERROR_HANDLE_DISK_FULL, 61},
      {ERROR_INVALID_NAME, 52},
      {ERROR_FILENAME_EXCED_RANGE, 52},
      {ERROR_INVALID_DRIVE, 68},
      {ERROR_NOT_READY, 71},
      {ERROR_NOT_ENOUGH_MEMORY, 7},
      {ERROR_INVALID_PARAMETER, 5},
      {ERROR_CRC, 75},
      {ERROR_GEN_FAILURE, 75},
  };
  for (const auto& c : cases) {
    // The code is printed on failure, since the numbers alone would not tell which row broke.
    EXPECT_EQ(platform::win32::FailureNumber(c.code), c.number) << c.code;
  }
}

TEST_F(Win32Component, AMissingDriveIsDeviceUnavailable) {
  const std::string q = MissingDrive();
  // With an empty `q` the paths below would become "\\" and "\\x.txt", which name the current
  // drive, and the test would ask about something else.
  ASSERT_FALSE(q.empty());
  EXPECT_FALSE(fs_->FolderExists(q + "\\"));
  EXPECT_FALSE(fs_->FileExists(q + "\\x.txt"));
  // The two questions above answer false, but a call that needs the drive fails, and with the
  // number for the drive rather than the one for a missing folder or file.
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(q + "\\x\\"); }), err::kDeviceUnavailable);
  EXPECT_EQ(FailureOf([&] { fs_->GetFolder(q + "\\x"); }), err::kDeviceUnavailable);
  EXPECT_EQ(FailureOf([&] { fs_->GetFile(q + "\\x.txt"); }), err::kDeviceUnavailable);
  // Mode 2 with create: being allowed to make the file does not change the answer where there is
  // no drive to make it on.
  EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(q + "\\x.txt", 2, true); }), err::kDeviceUnavailable);
}

// A missing file or folder keeps what the system said: its code, the call
// and the full path, in the component's failure and in the facade's
// LastErrCause, with LastErr as it always was.
TEST_F(Win32Component, AMissingFileKeepsTheSystemsCause) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t number;
    platform::SystemCause cause;
  } cases[] = {
      {"a missing file",
       [&] { fs_->GetFile(P("missing.txt")); },
       err::kFileNotFound,
       {ERROR_FILE_NOT_FOUND, "GetFileAttributesW", P("missing.txt")}},
      {"a file in a missing folder",
       [&] { fs_->GetFile(P("gone\\x.txt")); },
       err::kPathNotFound,
       {ERROR_PATH_NOT_FOUND, "GetFileAttributesW", P("gone\\x.txt")}},
      {"a stream of a missing file",
       [&] { fs_->OpenTextFile(P("missing.txt"), 1, false); },
       err::kFileNotFound,
       {ERROR_FILE_NOT_FOUND, "NtCreateFile", P("missing.txt")}},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.Number(), c.number) << c.what;
      EXPECT_EQ(f.Cause(), c.cause) << c.what << ": " << f.Cause().Text();
    }
  }
  pFileSystemObject fso;
  fso.GetFile(P("missing.txt"));
  EXPECT_EQ(fso.LastErr(), "pFileSystemObject.GetFile[FS.GetFile]File not found");
  EXPECT_EQ(fso.LastErrCause(), cases[0].cause) << fso.LastErrCause().Text();
  EXPECT_EQ(fso.LastErrCause().Text().rfind("GetFileAttributesW '" + P("missing.txt") + "': ", 0),
            0u)
      << fso.LastErrCause().Text();
}

TEST_F(Win32Component, NamesCompareWithoutCase) {
  Put("MixedCase.TXT", "abc");
  EXPECT_TRUE(fs_->FileExists(P("mixedcase.txt")));
  // substr(3) cuts off "C:\", so a root_ of "C:\scratch" gives "C:\scratch\..\scratch\". This
  // works only while the scratch folder lies directly under the drive's root.
  EXPECT_TRUE(fs_->FolderExists(root_ + "\\..\\" + root_.substr(3) + "\\"));
  auto f = fs_->GetFile(P("MIXEDCASE.txt"));
  EXPECT_EQ(f->Name(), "MixedCase.TXT") << "the name as stored";
  EXPECT_EQ(f->Size(), 3);
  // The same file under another case is the same file: never copied onto
  // itself, never replaced by a move.
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("MixedCase.TXT"), P("MIXEDCASE.TXT"), true); }),
            err::kPermissionDenied);
  // It follows that a move cannot be used to change only the case of a name: the destination
  // counts as existing.
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("mixedcase.txt"), P("MIXEDCASE.TXT")); }),
            err::kFileAlreadyExists);
  EXPECT_EQ(Get("MixedCase.TXT"), "abc");
  fs_->DeleteFile(P("MIXEDCASE.TXT"), false);
  EXPECT_FALSE(Exists("MixedCase.TXT"));
}

TEST_F(Win32Component, WildcardsMatchAsThePlatformDoes) {
  // Each file holds its own name as its text. "noext" is there for "*.*", which matches a name
  // without a dot as well.
  for (const char* name : {"noext", "a.txt", "B.TXT", "ab.txt", "c.dat"}) Put(name, name);
  ASSERT_TRUE(fs_->CreateFolder(P("sub.txt")));  // a folder is never a match
  ASSERT_TRUE(fs_->CreateFolder(P("to")));
  // The expected names stand in the order Names gives them, capitals first: "B.TXT" comes before
  // "a.txt". "?" takes exactly one character, so "?.txt" leaves out "ab.txt".
  const struct {
    const char* pattern;
    std::vector<std::string> copied;
  } cases[] = {
      {"*.*", {"B.TXT", "a.txt", "ab.txt", "c.dat", "noext"}},
      {"*.txt", {"B.TXT", "a.txt", "ab.txt"}},
      {"?.txt", {"B.TXT", "a.txt"}},
      {"no*", {"noext"}},
  };
  for (const auto& c : cases) {
    // The backslash at the end makes "to" the folder to copy into, not the name of the copy.
    fs_->CopyFile(P(c.pattern), P("to\\"), true);
    EXPECT_EQ(Names("to"), c.copied) << c.pattern;
    // Empties the folder for the next row, whose list would otherwise still hold the files of this
    // one.
    for (const std::string& n : Names("to")) fs_->DeleteFile(P("to\\" + n), true);
  }
  // Moves out of the folder held for the wildcard.
  fs_->MoveFile(P("*.dat"), P("to\\"));
  EXPECT_EQ(Names("to"), (std::vector<std::string>{"c.dat"}));
  EXPECT_FALSE(Exists("c.dat"));
  // A pattern that matches nothing is a missing file, not a delete of zero files. In the next
  // check the pattern does match, so it is the missing destination folder that is reported.
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("*.zip"), false); }), err::kFileNotFound);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("*.txt"), P("missing\\"), true); }),
            err::kPathNotFound);
}

TEST_F(Win32Component, ReadOnlyFilesGoOnlyWithForce) {
  Put("ro.txt", "keep");
  Put("rw.txt", "x");
  SetReadOnly("ro.txt", true);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("ro.txt"), false); }), err::kPermissionDenied);
  // The same rule through the file's own object, which is another way in than a path given to
  // `fs_`.
  EXPECT_EQ(FailureOf([&] { fs_->GetFile(P("ro.txt"))->Delete(false); }), err::kPermissionDenied);
  // One read-only match refuses the whole delete before any file goes.
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("r*.txt"), false); }), err::kPermissionDenied);
  // "r*.txt" matches both ro.txt and rw.txt. The writable one must still be there, whichever of
  // the two is met first.
  EXPECT_TRUE(Exists("rw.txt"));
  // Replacing it is refused too; opening it for writing as well.
  Put("new.txt", "new");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("new.txt"), P("ro.txt"), true); }),
            err::kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(P("ro.txt"), 2, false); }), err::kPermissionDenied);
  EXPECT_EQ(Get("ro.txt"), "keep");
  EXPECT_EQ(Names(), (std::vector<std::string>{"new.txt", "ro.txt", "rw.txt"}))
      << "no temporary file left behind";

  fs_->GetFile(P("ro.txt"))->Delete(true);
  EXPECT_FALSE(Exists("ro.txt"));
  Put("ro2.txt", "x");
  SetReadOnly("ro2.txt", true);
  // Matches rw.txt and the read-only ro2.txt; with force both go, which leaves only new.txt.
  fs_->DeleteFile(P("r*.txt"), true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"new.txt"}));
}

TEST_F(Win32Component, ShortNamesComeFromTheFileSystem) {
  ASSERT_TRUE(fs_->CreateFolder(P("A Folder With A Long Name")));
  // The spaces and the four-letter extension keep this name from being a valid 8.3 name, so its
  // short name has to differ.
  Put("A Folder With A Long Name\\Long File Name.text", "x");
  Put("short.txt", "y");
  auto f = fs_->GetFile(P("A Folder With A Long Name\\Long File Name.text"));
  const std::string shortName = f->ShortName();
  EXPECT_NE(shortName, f->Name());
  // 8 characters, the dot and 3 more make 12 at most.
  EXPECT_LE(shortName.size(), 12u) << shortName;
  EXPECT_EQ(shortName.find(' '), std::string::npos) << shortName;
  const std::string shortPath = f->ShortPath();
  EXPECT_EQ(shortPath.substr(shortPath.size() - shortName.size()), shortName);
  // Looks at the folder's part of the path: "Long Name" occurs in the folder's name but not in
  // "Long File Name.text", so finding it would mean that only the last part was shortened.
  EXPECT_EQ(shortPath.find("Long Name"), std::string::npos) << shortPath;
  // The short path names the same file.
  EXPECT_TRUE(fs_->FileExists(shortPath));
  // The two paths differ as text and still name one file, so the refusal must come from the file's
  // identity and not from comparing strings.
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(shortPath, f->Path(), true); }), err::kPermissionDenied);
  auto folder = fs_->GetFolder(P("A Folder With A Long Name"));
  EXPECT_NE(folder->ShortName(), folder->Name());
  EXPECT_EQ(fs_->GetFolder(folder->ShortPath())->Files()->Count(), 1);

  // A name that is 8.3 already is its own short name.
  auto s = fs_->GetFile(P("short.txt"));
  // Either case is accepted, as the file system may give the short name in capitals.
  EXPECT_TRUE(s->ShortName() == "short.txt" || s->ShortName() == "SHORT.TXT") << s->ShortName();
  EXPECT_EQ(fs_->GetFolder("C:\\")->ShortPath(), "C:\\");
}

TEST_F(Win32Component, AFileHeldWithoutSharingIsRefusedNotBroken) {
  Put("held.txt", "held");
  // Share mode 0: until this handle is closed, no other open for reading, writing or deleting gets
  // through. Asking for the size or the attributes is still possible, as the next two checks show.
  HANDLE h = CreateFileW((L"\\\\?\\" + W(P("held.txt"))).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fs_->FileExists(P("held.txt")));
  EXPECT_EQ(fs_->GetFile(P("held.txt"))->Size(), 4);
  EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(P("held.txt"), 1, false); }), err::kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(P("held.txt"), 8, false); }), err::kPermissionDenied);
  // Force gets past the read-only attribute, not past a handle that another holder keeps open.
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("held.txt"), true); }), err::kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("held.txt"), P("copy.txt"), true); }),
            err::kPermissionDenied);
  Put("other.txt", "other");
  // Now the held file is the destination: the replacement must fail as a whole and leave neither
  // changed bytes nor a temporary file.
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("other.txt"), P("held.txt"), true); }),
            err::kPermissionDenied);
  // Has to come before Get, which could not open the file while it is held.
  CloseHandle(h);
  EXPECT_EQ(Get("held.txt"), "held");
  EXPECT_EQ(Names(), (std::vector<std::string>{"held.txt", "other.txt"}))
      << "no copy, no temporary file";
}

TEST_F(Win32Component, CopyNeverHalfReplacesAndMoveNeverReplaces) {
  Put("a.txt", "new bytes");
  Put("b.txt", "old");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("b.txt"), false); }),
            err::kFileAlreadyExists);
  EXPECT_EQ(Get("b.txt"), "old");
  fs_->CopyFile(P("a.txt"), P("b.txt"), true);
  EXPECT_EQ(Get("b.txt"), "new bytes");
  // Even with overwrite a file is not copied onto itself, since replacing it would put its only
  // bytes at risk.
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("a.txt"), true); }),
            err::kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("nowhere\\b.txt"), true); }),
            err::kPathNotFound);

  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a.txt"), P("b.txt")); }), err::kFileAlreadyExists);
  EXPECT_EQ(Get("a.txt"), "new bytes");
  ASSERT_TRUE(fs_->CreateFolder(P("into")));
  fs_->MoveFile(P("a.txt"), P("into\\"));
  EXPECT_EQ(Get("into\\a.txt"), "new bytes");
  EXPECT_FALSE(Exists("a.txt"));
  // The file left for "into" above, so its name is missing while its folder is there. In the next
  // check the folder is missing too, and that gives the path's number instead.
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a.txt"), P("c.txt")); }), err::kFileNotFound);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("gone\\a.txt"), P("c.txt")); }), err::kPathNotFound);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "into"}));
}

TEST_F(Win32Component, FoldersRootsAndDates) {
  auto root = fs_->GetFolder("C:\\");
  EXPECT_TRUE(root->IsRootFolder());
  EXPECT_EQ(root->Path(), "C:\\");
  EXPECT_EQ(root->Name(), "");
  EXPECT_EQ(root->ParentFolder(), nullptr);
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder("C:\\"); }), err::kFileAlreadyExists);

  Put("z.txt", "12345");
  Put("A.txt", "1");
  ASSERT_TRUE(fs_->CreateFolder(P("m")));
  Put("m\\deep.txt", "123");
  // The way down into "m" and back up must be resolved: Path() gives the plain root_, without the
  // dots or the last backslash.
  auto folder = fs_->GetFolder(P("m\\..\\"));
  EXPECT_EQ(folder->Path(), root_);
  EXPECT_FALSE(folder->IsRootFolder());
  EXPECT_TRUE(folder->ParentFolder()->IsRootFolder());
  // 5 bytes of z.txt, 1 of A.txt and 3 of m\deep.txt: the size takes in the subfolders, while
  // Files() below counts only the two files directly inside.
  EXPECT_EQ(folder->Size(), 9);
  auto files = folder->Files();
  ASSERT_EQ(files->Count(), 2);
  EXPECT_EQ(files->Item(0)->Name(), "A.txt") << "sorted without case";
  EXPECT_EQ(files->Item(1)->Name(), "z.txt");
  EXPECT_EQ(folder->SubFolders()->Count(), 1);
  auto f = fs_->GetFile(P("z.txt"));
  EXPECT_LE(f->DateCreated(), f->DateLastModified());
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(P("m")); }), err::kFileAlreadyExists);
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(P("no\\m")); }), err::kPathNotFound);
  // An entry of the wrong kind counts as missing: a file asked for as a folder gives the path's
  // number, a folder asked for as a file the file's.
  EXPECT_EQ(FailureOf([&] { fs_->GetFolder(P("z.txt")); }), err::kPathNotFound);
  EXPECT_EQ(FailureOf([&] { fs_->GetFile(P("m")); }), err::kFileNotFound);
  fs_->DeleteFile(P("z.txt"), false);
  // `f` was made while the file existed. Its size is not remembered but asked for at each call, so
  // the object fails once the file is gone.
  EXPECT_EQ(FailureOf([&] { f->Size(); }), err::kFileNotFound) << "asks anew";
}

TEST_F(Win32Component, TextStreamsWriteCrLfAndReadBothLineEnds) {
  auto w = fs_->OpenTextFile(P("t.txt"), 2, true);
  w->WriteLine("one");
  w->Write("two");
  // Ends the line that "two" began, so one blank line here adds a single CR LF and no empty line.
  w->WriteBlankLines(1);
  // Write passes line ends through as they are. For the reader below, CR LF and a bare LF both end
  // a line, the LF right after a CR LF gives an empty line, and a CR without LF stays inside
  // "lone\rcr".
  w->Write("caf\xC3\xA9\r\n\nlone\rcr\nlast");
  w->Close();
  EXPECT_EQ(Get("t.txt"), "one\r\ntwo\r\ncaf\xC3\xA9\r\n\nlone\rcr\nlast");
  EXPECT_EQ(FailureOf([&] { w->Write("x"); }), err::kBadFileName) << "closed";

  auto r = fs_->OpenTextFile(P("t.txt"), 1, false);
  EXPECT_EQ(FailureOf([&] { r->Write("x"); }), err::kBadFileMode);
  std::vector<std::string> lines;
  while (!r->AtEndOfStream()) lines.push_back(r->ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "caf\xC3\xA9", "", "lone\rcr", "last"}));
  EXPECT_EQ(FailureOf([&] { r->ReadLine(); }), err::kInputPastEnd);
  EXPECT_EQ(FailureOf([&] { r->ReadAll(); }), err::kInputPastEnd);
  r->Close();

  // Append keeps what is there; a stream released without Close keeps its
  // bytes; mode 2 empties.
  fs_->OpenTextFile(P("t.txt"), 8, false)->WriteLine("+");
  // "last" (4), "+" (1) and CR LF (2) are the 7 bytes at the end: the append went straight on
  // behind the unfinished last line.
  EXPECT_EQ(Get("t.txt").substr(Get("t.txt").size() - 7), "last+\r\n");
  fs_->OpenTextFile(P("t.txt"), 2, false)->Write("new");
  EXPECT_EQ(Get("t.txt"), "new");
  EXPECT_EQ(fs_->OpenTextFile(P("t.txt"), 1, false)->ReadAll(), "new");
  {
    // The block releases the stream before Get reads the file below, so that all its bytes have
    // arrived.
    auto blank = fs_->OpenTextFile(P("t.txt"), 2, false);
    blank->WriteBlankLines(0);
    blank->WriteBlankLines(5000);
    // The refused call must add nothing: the file ends up with exactly the 5000 line ends, 10000
    // bytes, of the call before.
    EXPECT_EQ(FailureOf([&] { blank->WriteBlankLines(-1); }), err::kInvalidCall);
  }
  std::string crlf;
  for (int i = 0; i < 5000; ++i) crlf += "\r\n";
  EXPECT_EQ(Get("t.txt"), crlf);
}

TEST_F(Win32Component, LinesLongerThanTheBufferAndLineEndsAcrossItsEdge) {
  // 65536 is the size of one read: lines end right before, across and after
  // it, and one line is several reads long.
  const std::string a(65534, 'a'), b(65535 - 2, 'b'), c(200000, 'c');
  // "x\n" and `a` fill bytes 0 to 65535, so the first CR LF starts exactly with the second read.
  // `b` begins at 65538 and ends at 131070, which puts its CR on the last byte of the second read
  // and its LF on the first of the third. `c` then runs over more than three reads.
  Put("long.txt", "x\n" + a + "\r\n" + b + "\r\n" + c + "\r\nend");
  auto r = fs_->OpenTextFile(P("long.txt"), 1, false);
  EXPECT_EQ(r->ReadLine(), "x");
  EXPECT_EQ(r->ReadLine(), a);
  EXPECT_EQ(r->ReadLine(), b);
  EXPECT_EQ(r->ReadLine(), c);
  EXPECT_FALSE(r->AtEndOfStream());
  // Gives only what the line reads left, including what already sits in the buffer.
  EXPECT_EQ(r->ReadAll(), "end");
  EXPECT_TRUE(r->AtEndOfStream());
  EXPECT_TRUE(r->AtEndOfLine());
}

TEST_F(Win32Component, TextStreamsOpenOnlyFilesOfADisk) {
  ASSERT_TRUE(fs_->CreateFolder(P("dir")));
  // The order of checks shows in the rows: a bad mode, a reserved name such as "NUL" or "con.txt",
  // an embedded zero and bytes that are no UTF-8 are refused even with create set. The length 8
  // keeps the zero and the "name" behind it in the string.
  const struct {
    std::string path;
    std::int32_t mode;
    bool create;
    std::int32_t number;
  } cases[] = {
      {P("t.txt"), 3, true, err::kInvalidCall},
      {P("missing.txt"), 1, false, err::kFileNotFound},
      {P("nofolder\\x.txt"), 1, false, err::kPathNotFound},
      {P("nofolder\\x.txt"), 2, true, err::kPathNotFound},
      {P("dir"), 1, false, err::kPermissionDenied},
      {P("dir\\"), 2, true, err::kPermissionDenied},
      {P("NUL"), 2, true, err::kBadFileName},
      {P("con.txt"), 1, true, err::kBadFileName},
      {"\\\\.\\pipe\\zk-none", 2, false, err::kFileNotFound},  // no text file, as on POSIX
      {"", 2, true, err::kBadFileName},
      {P(std::string("bad\0name", 8)), 2, true, err::kBadFileName},
      {P("\xFF\xFE"), 2, true, err::kBadFileName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(c.path, c.mode, c.create); }), c.number)
        << c.path << " mode " << c.mode;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir"})) << "nothing made on the way";
}

// A path of the device namespace holds no file of a disk: as a source, as a
// destination and as a folder, every member answers as for a missing file,
// and nothing is made or removed on the way.
TEST_F(Win32Component, DevicePathsAreNoFilesToCopyMoveOrDelete) {
  Put("a.txt", "alpha");
  // Each row carries its call as a function, so members with different arguments share one loop.
  // The calls capture the fixture and run only in that loop.
  const struct {
    const char* what;
    std::function<void()> run;
    std::int32_t number;
  } cases[] = {
      {"copy from", [&] { fs_->CopyFile("\\\\.\\NUL", P("b.txt"), true); }, err::kFileNotFound},
      {"copy to", [&] { fs_->CopyFile(P("a.txt"), "\\\\.\\NUL", true); }, err::kFileNotFound},
      {"copy into", [&] { fs_->CopyFile(P("a.txt"), "\\\\.\\pipe\\", true); }, err::kFileNotFound},
      {"move from", [&] { fs_->MoveFile("\\\\.\\NUL", P("b.txt")); }, err::kFileNotFound},
      {"move to", [&] { fs_->MoveFile(P("a.txt"), "\\\\.\\NUL"); }, err::kFileNotFound},
      {"delete", [&] { fs_->DeleteFile("\\\\.\\NUL", true); }, err::kFileNotFound},
      {"delete a wildcard", [&] { fs_->DeleteFile("\\\\.\\pipe\\*", true); }, err::kFileNotFound},
      {"get the file", [&] { fs_->GetFile("\\\\.\\NUL"); }, err::kFileNotFound},
      {"get the folder", [&] { fs_->GetFolder("\\\\.\\NUL"); }, err::kPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf(c.run), c.number) << c.what;
  }
  EXPECT_FALSE(fs_->FileExists("\\\\.\\NUL"));
  EXPECT_FALSE(fs_->FolderExists("\\\\.\\NUL"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
  // a.txt was the source of several refused copies and a move, so its bytes must be unchanged, not
  // just its name present.
  EXPECT_EQ(Get("a.txt"), "alpha");
}

}  // namespace

namespace {

// A new folder on a file system that gives a file a size of nearly 2^63
// bytes without writing them: drive C: where it can (NTFS, sparse), else,
// under Wine, the host's /dev/shm (tmpfs) through drive Z:. Empty when
// there is none.
std::string FolderForHugeFiles(std::int64_t size) {
  static int counter = 0;
  const std::string tail =
      "zk-size-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  for (const std::string& folder : {"C:\\" + tail, "Z:\\dev\\shm\\" + tail}) {
    if (!CreateDirectoryW((L"\\\\?\\" + W(folder)).c_str(), nullptr)) continue;
    const std::wstring probe = L"\\\\?\\" + W(folder + "\\probe");
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = false;
    if (h != INVALID_HANDLE_VALUE) {
      DWORD got = 0;
      DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
      LARGE_INTEGER at;
      at.QuadPart = size;
      ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
      CloseHandle(h);
      DeleteFileW(probe.c_str());
    }
    if (ok) return folder;
    zk_test::RemoveTree(W(folder));
  }
  return {};
}

// Makes the file `path` `size` bytes long, sparse where the system can.
void MakeHuge(const std::string& path, std::int64_t size) {
  HANDLE h = CreateFileW((L"\\\\?\\" + W(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // An ASSERT leaves only this function, not the test that called it.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD got = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = size;
  const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  // Closed before the check, so the handle is not left open when the size was refused.
  CloseHandle(h);
  ASSERT_TRUE(ok) << path;
}

TEST(Win32Size, AFolderSizePastTheSignedRangeIsOverflow) {
  // 2^63 - 4096, so kMax - kBig is 4095, the size of the file "rest" in the rows below.
  constexpr std::int64_t kBig = 0x7ffffffffffff000;  // the largest Wine sets
  constexpr std::int64_t kMax = 0x7fffffffffffffff;
  const std::string root = FolderForHugeFiles(kBig);
  if (root.empty()) GTEST_SKIP() << "no file system here takes files of 2^63 bytes";
  auto fs = platform::CreateObject("Scripting.FileSystemObject");
  // The first row adds up to 2^63 - 1, the largest sum that fits; one byte more must fail. Twice
  // kBig plus 8 is 2^64 - 8184, which would read as -8184 in a signed sum. In the last row neither
  // folder level holds too much by itself: the overflow appears only when the size from below is
  // added to the top's.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::int32_t number;
    std::int64_t size;
  } cases[] = {
      {"exactly 2^63-1", {{"big", kBig}, {"rest", kMax - kBig}}, 0, kMax},
      {"one byte more", {{"big", kBig}, {"rest", kMax - kBig}, {"one", 1}}, err::kOverflow, 0},
      {"two halves and more", {{"big", kBig}, {"big2", kBig}, {"eight", 8}}, err::kOverflow, 0},
      {"the overflow below the top", {{"big", kBig}, {"sub\\deep\\big", kBig}}, err::kOverflow, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = root + "\\case";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(folder)).c_str(), nullptr));
    // CreateDirectoryW makes one level at a time, so "sub" has to come before "sub\deep". Rows
    // that put nothing in them also show that empty folders add no bytes.
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(folder + "\\sub")).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(folder + "\\sub\\deep")).c_str(), nullptr));
    for (const auto& [name, size] : c.files) MakeHuge(folder + "\\" + name, size);
    // Stays 0 when Size() fails, which is why the overflow rows expect 0 here.
    std::int64_t size = 0;
    EXPECT_EQ(FailureOf([&] { size = fs->GetFolder(folder)->Size(); }), c.number);
    EXPECT_EQ(size, c.size);
    // The next row makes a folder of the same name, which would fail if this one were still there.
    zk_test::RemoveTree(W(folder));
  }
  zk_test::RemoveTree(W(root));
}

}  // namespace
