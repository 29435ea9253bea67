// Names that Windows rewrites or takes for something else: trailing dots
// and blanks, reserved device names, colons (alternate data streams), and
// the "\\?\" form, which the system takes as it stands. Each case starts
// from the same scratch folder and ends with a look at everything in it,
// listed by the system itself through the "\\?\" form, so that a name the
// component made behind a failure (or a stream beside a file) shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "fsobj/pFolder.h"
#include "platform/api/Failure.h"
#include "platform/win32/tests/WinFixture.h"

namespace {

namespace err = platform::err;
using Entries = std::vector<std::string>;
using zk_test::FailureOf;
using zk_test::U;
using zk_test::W;

// Every entry below `folder` at any depth ("d", "d\e.txt"), as the folder
// stores it, found with FindFirstFileW through the "\\?\" form (where no
// name is rewritten), sorted.
void ListTree(const std::wstring& folder, const std::string& prefix, Entries& names) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(prefix + U(name));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListTree(folder + L"\\" + name, prefix + U(name) + "\\", names);
    }
  } while (FindNextFileW(h, &data));
  FindClose(h);
}

class WinNames : public zk_test::WinScratch {
 protected:
  // Every case starts from a.txt ("alpha"), the folder d and d\e.txt.
  void Reset() {
    for (const std::string& name : Names()) zk_test::RemoveTree(W(P(name)));
    Put("a.txt", "alpha");
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(P("d"))).c_str(), nullptr));
    Put("d\\e.txt", "echo");
  }
  Entries Tree() const {
    Entries names;
    ListTree(W(root_), "", names);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The whole tree when the case leaves it as it found it.
  static Entries Untouched() { return {"a.txt", "d", "d\\e.txt"}; }
  static Entries With(Entries extra) {
    Entries names = Untouched();
    names.insert(names.end(), extra.begin(), extra.end());
    std::sort(names.begin(), names.end());
    return names;
  }
  // "\\?\" + the scratch path of `name`.
  std::string Long(const std::string& name) const { return "\\\\?\\" + P(name); }
  void Level(const std::string& path) {
    if (const std::int32_t n = fs_->CreateFolderLevel(path)) platform::Raise(n);
  }
  void Open(const std::string& path, std::int32_t mode, bool create) {
    fs_->OpenTextFile(path, mode, create)->Close();
  }
  // Answers of the existence tests, as failures so that a table holds them:
  // a wrong answer fails the case.
  void Is(bool answer, bool expected) { EXPECT_EQ(answer, expected); }

  struct Case {
    std::string what;
    std::function<void()> run;
    std::int32_t number;  // the failure, 0 for none
    Entries tree;         // everything in the scratch folder afterwards
  };
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Reset();
      EXPECT_EQ(FailureOf(c.run), c.number);
      EXPECT_EQ(Tree(), c.tree);
      if (std::find(c.tree.begin(), c.tree.end(), "a.txt") != c.tree.end()) {
        EXPECT_EQ(Get("a.txt"), "alpha") << "nothing written beside or into it";
      }
    }
  }
};

TEST_F(WinNames, ReservedDeviceNamesAndColonsAreBadNamesInEveryMember) {
  const Entries same = Untouched();
  const std::int32_t bad = err::kBadFileName;
  std::vector<Case> cases;
  // Reserved names with or without an extension, in any case, with the
  // blanks and dots the system drops, as any component of the path.
  for (const std::string name :
       {"NUL",   "CON",    "prn",      "Aux",         "aux.txt",         "COM1.txt", "com9",
        "Com0",  "LPT1",   "lpt0.log", "COM\xC2\xB9", "LPT\xC2\xB3.txt", "nul .txt", "CON. ",
        "AUX .", "conin$", "d\\PRN",   "d\\nul\\x",   "a.txt:stream",    "a:b",      "d\\x:y\\z"}) {
    cases.push_back(
        {"CreateFolder " + name, [this, name] { fs_->CreateFolder(P(name)); }, bad, same});
    cases.push_back(
        {"CreateFolderLevel " + name, [this, name] { Level(P(name + "\\")); }, bad, same});
    cases.push_back(
        {"OpenTextFile 2 " + name, [this, name] { Open(P(name), 2, true); }, bad, same});
  }
  const std::vector<Case> more = {
      {"OpenTextFile 8 stream", [this] { Open(P("a.txt:stream"), 8, true); }, bad, same},
      {"OpenTextFile 1 CON", [this] { Open(P("CON"), 1, false); }, bad, same},
      {"OpenTextFile 2 in a reserved folder", [this] { Open(P("aux\\f.txt"), 2, true); }, bad,
       same},
      {"CopyFile to NUL", [this] { fs_->CopyFile(P("a.txt"), P("NUL"), true); }, bad, same},
      {"CopyFile to d\\aux.txt", [this] { fs_->CopyFile(P("a.txt"), P("d\\aux.txt"), true); }, bad,
       same},
      {"CopyFile to a stream", [this] { fs_->CopyFile(P("a.txt"), P("a.txt:copy"), true); }, bad,
       same},
      {"CopyFile into CON\\", [this] { fs_->CopyFile(P("a.txt"), P("CON\\"), true); }, bad, same},
      {"CopyFile from NUL", [this] { fs_->CopyFile(P("NUL"), P("b.txt"), true); }, bad, same},
      {"CopyFile from a stream", [this] { fs_->CopyFile(P("a.txt:x"), P("b.txt"), true); }, bad,
       same},
      {"MoveFile to nul", [this] { fs_->MoveFile(P("a.txt"), P("nul")); }, bad, same},
      {"MoveFile to d\\COM1.txt", [this] { fs_->MoveFile(P("a.txt"), P("d\\COM1.txt")); }, bad,
       same},
      {"MoveFile to x:y", [this] { fs_->MoveFile(P("a.txt"), P("x:y")); }, bad, same},
      {"MoveFile from LPT1", [this] { fs_->MoveFile(P("LPT1"), P("b.txt")); }, bad, same},
      {"DeleteFile NUL", [this] { fs_->DeleteFile(P("NUL"), true); }, bad, same},
      {"DeleteFile a stream", [this] { fs_->DeleteFile(P("a.txt:stream"), true); }, bad, same},
      {"GetFile NUL", [this] { fs_->GetFile(P("NUL")); }, bad, same},
      {"GetFile a stream", [this] { fs_->GetFile(P("a.txt:stream")); }, bad, same},
      {"GetFolder CON", [this] { fs_->GetFolder(P("CON")); }, bad, same},
      {"GetFolder d\\aux", [this] { fs_->GetFolder(P("d\\aux\\")); }, bad, same},
      {"FileExists NUL", [this] { fs_->FileExists(P("NUL")); }, bad, same},
      {"FileExists a stream", [this] { fs_->FileExists(P("a.txt:stream")); }, bad, same},
      {"FolderExists COM1.txt", [this] { fs_->FolderExists(P("COM1.txt")); }, bad, same},
      {"FolderExists a:b", [this] { fs_->FolderExists(P("a:b")); }, bad, same},
      // The "\\?\" form is taken as it stands, but reserved names and
      // colons are refused there too.
      {"CreateFolder \\\\?\\ NUL", [this] { fs_->CreateFolder(Long("NUL")); }, bad, same},
      {"OpenTextFile \\\\?\\ stream", [this] { Open(Long("a.txt:stream"), 2, true); }, bad, same},
      {"CopyFile to \\\\?\\ CON", [this] { fs_->CopyFile(P("a.txt"), Long("d\\CON"), true); }, bad,
       same},
      // A device path is no folder to make.
      {"CreateFolder \\\\.\\", [this] { fs_->CreateFolder("\\\\.\\" + P("dev")); }, bad, same},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  Check(cases);
}

TEST_F(WinNames, TrailingDotsAndBlanksOfEveryComponentGo) {
  const std::vector<Case> cases = {
      {"CreateFolderLevel name \\", [this] { Level(P("name \\")); }, 0, With({"name"})},
      {"CreateFolderLevel name. .\\", [this] { Level(P("name. .\\")); }, 0, With({"name"})},
      {"CreateFolder name .",
       [this] { EXPECT_EQ(fs_->CreateFolder(P("name ."))->Path(), P("name")); }, 0, With({"name"})},
      {"CreateFolder d \\sub", [this] { fs_->CreateFolder(P("d \\sub")); }, 0, With({"d\\sub"})},
      {"CreateFolder d\\... is d", [this] { fs_->CreateFolder(P("d\\...")); },
       err::kFileAlreadyExists, Untouched()},
      {"OpenTextFile d. \\f.txt", [this] { Open(P("d. \\f.txt"), 2, true); }, 0,
       With({"d\\f.txt"})},
      {"OpenTextFile f.txt .", [this] { Open(P("f.txt ."), 2, true); }, 0, With({"f.txt"})},
      {"CopyFile into d \\", [this] { fs_->CopyFile(P("a.txt"), P("d \\"), true); }, 0,
       With({"d\\a.txt"})},
      {"CopyFile from d.\\e.txt ", [this] { fs_->CopyFile(P("d.\\e.txt "), P("b.txt."), true); }, 0,
       With({"b.txt"})},
      {"MoveFile to d. \\m.txt",
       [this] { fs_->MoveFile(P("a.txt"), P("d. \\m.txt")); },
       0,
       {"d", "d\\e.txt", "d\\m.txt"}},
      {"DeleteFile d \\e.txt",
       [this] { fs_->DeleteFile(P("d \\e.txt"), false); },
       0,
       {"a.txt", "d"}},
      {"GetFolder d \\", [this] { EXPECT_EQ(fs_->GetFolder(P("d \\"))->Path(), P("d")); }, 0,
       Untouched()},
      {"GetFile d.\\e.txt ", [this] { EXPECT_EQ(fs_->GetFile(P("d.\\e.txt "))->Name(), "e.txt"); },
       0, Untouched()},
      {"FileExists d \\e.txt", [this] { Is(fs_->FileExists(P("d \\e.txt")), true); }, 0,
       Untouched()},
      {"FolderExists d. \\", [this] { Is(fs_->FolderExists(P("d. \\")), true); }, 0, Untouched()},
      {"FileExists d\\e.txt\\ (a folder only)",
       [this] { Is(fs_->FileExists(P("d\\e.txt\\ ")), false); }, 0, Untouched()},
      // The "\\?\" form keeps the name as given, and finds it again.
      {"CreateFolder \\\\?\\ keep ",
       [this] {
         fs_->CreateFolder(Long("keep "));
         Is(fs_->FolderExists(Long("keep ")), true);
       },
       0, With({"keep "})},
  };
  Check(cases);
}

TEST_F(WinNames, TheChainMakesTheFolderItReportsOrNoneAtAll) {
  pFileSystemObject facade;
  const std::string bad = "pFileSystemObject.CreateFolder[FS.GetFolder]Bad file name or number";
  const struct {
    std::string path;
    std::string lastErr;
    std::string made;  // the folder's Path, "" for none
    Entries tree;
  } cases[] = {
      {P("name "), "", P("name"), With({"name"})},
      {P("name."), "", P("name"), With({"name"})},
      {P("x \\y. "), "", P("x\\y"), With({"x", "x\\y"})},
      {P("d. \\"), "", P("d"), Untouched()},
      {P("NUL"), bad, "", Untouched()},
      {P("con"), bad, "", Untouched()},
      {P("aux.txt"), bad, "", Untouched()},
      {P("COM1.txt"), bad, "", Untouched()},
      {P("d\\LPT1 . "), bad, "", Untouched()},
      {P("a.txt:stream"), bad, "", Untouched()},
      {P("a:b\\c"), bad, "", Untouched()},
      {Long("NUL"), bad, "", Untouched()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Reset();
    auto folder = facade.CreateFolder(c.path);
    ASSERT_TRUE(folder);
    EXPECT_EQ(facade.LastErr(), c.lastErr);
    EXPECT_EQ(folder->IsObjReady(), !c.made.empty());
    if (folder->IsObjReady()) {
      EXPECT_EQ(folder->Path(), c.made);
      EXPECT_TRUE(facade.FolderExists(c.path)) << "GetFolder's path finds it again";
    }
    EXPECT_EQ(Tree(), c.tree);
  }
}

}  // namespace
