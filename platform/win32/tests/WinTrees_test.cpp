// Folders as trees on Windows: what the directory handles of the walk
// meet on this system beyond the conformance suite: paths longer than
// MAX_PATH, names outside the ANSI code page, the attribute bits of
// folders, and files that another program holds open. And the folder
// handle itself, through the primitives: what it holds its folder against,
// and that its entries are those of the folder it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/FolderHandle.h"
#include "platform/win32/WinPrimitives.h"
#include "platform/win32/tests/WinFixture.h"

namespace {

namespace core = platform::core;
namespace err = platform::err;
using zk_test::FailureOf;
using zk_test::W;

class WinTrees : public zk_test::WinScratch {
 protected:
  DWORD SystemBits(const std::string& name) const {
    return GetFileAttributesW((L"\\\\?\\" + W(P(name))).c_str());
  }
  void SetBits(const std::string& name, DWORD bits) const {
    ASSERT_TRUE(SetFileAttributesW((L"\\\\?\\" + W(P(name))).c_str(), bits)) << name;
  }
};

// Twelve levels of 40-character names (one of them outside the BMP) make a
// path of more than 500 characters: the folder paths the walk asks the
// system for are longer than MAX_PATH at every level below the sixth.
TEST_F(WinTrees, TreesDeeperThanMaxPathAreCopiedMovedAndDeleted) {
  const std::string level =
      "\xC3\xBC"
      "ber-\xF0\x9D\x84\x9E-" +
      std::string(32, 'n');
  std::string path = "deep";
  fs_->CreateFolder(P(path));
  for (int i = 0; i < 12; ++i) {
    path += "\\" + level;
    fs_->CreateFolder(P(path));
  }
  ASSERT_GT(P(path).size(), 500u);
  Put(path + "\\bottom.txt", "at the bottom");
  const std::string below = path.substr(std::string("deep").size());

  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("deep"), P("copy"), false); }), 0);
  EXPECT_EQ(Get("copy" + below + "\\bottom.txt"), "at the bottom");
  EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("copy"), P("moved")); }), 0);
  EXPECT_EQ(Get("moved" + below + "\\bottom.txt"), "at the bottom");
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("moved"), false); }), 0);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("deep"), false); }), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// Eleven levels of 190-character names make paths of more than 2,000
// characters: past MAX_PATH, and past the length up to which Wine tells a
// handle's path at all. The walks reach each level from the handle of the
// one above, so the tree is sized, copied, moved and deleted whole.
TEST_F(WinTrees, TreesOfTwoThousandCharactersAreSizedCopiedMovedAndDeleted) {
  const std::string level(190, 'l');
  std::string path = "long";
  fs_->CreateFolder(P(path));
  Put(path + "\\top.txt", "top");
  for (int i = 0; i < 11; ++i) {
    path += "\\" + level;
    fs_->CreateFolder(P(path));
  }
  ASSERT_GT(P(path).size(), 2000u);
  Put(path + "\\bottom.txt", "at the bottom");
  const std::string below = path.substr(std::string("long").size());

  std::int64_t size = -1;
  EXPECT_EQ(FailureOf([&] { size = fs_->GetFolder(P("long"))->Size(); }), 0);
  EXPECT_EQ(size, 3 + 13);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("long"), P("copy"), false); }), 0);
  EXPECT_EQ(Get("copy" + below + "\\bottom.txt"), "at the bottom");
  EXPECT_EQ(Get("copy\\top.txt"), "top");
  EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("copy"), P("moved")); }), 0);
  EXPECT_EQ(Get("moved" + below + "\\bottom.txt"), "at the bottom");
  EXPECT_EQ(FailureOf([&] { size = fs_->GetFolder(P("moved"))->Size(); }), 0);
  EXPECT_EQ(size, 3 + 13);
  for (const char* name : {"moved", "long"}) {
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P(name), false); }), 0) << name;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// A folder's read-only and hidden bits are no reason to stop a delete (only
// a read-only file is), and its copy has them as the original has them.
TEST_F(WinTrees, FolderBitsAreCopiedAndDoNotStopADelete) {
  fs_->CreateFolder(P("t"));
  fs_->CreateFolder(P("t\\marked"));
  Put("t\\marked\\f.txt", "inside");
  SetBits("t\\marked", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("t"), P("c"), false); }), 0);
  EXPECT_EQ(Get("c\\marked\\f.txt"), "inside");
  const DWORD copied = SystemBits("c\\marked");
  EXPECT_EQ(copied & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(copied & FILE_ATTRIBUTE_READONLY, SystemBits("t\\marked") & FILE_ATTRIBUTE_READONLY);

  for (const char* name : {"t", "c"}) {
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P(name), false); }), 0) << name;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// A file that another program holds open without delete sharing stops a
// delete with 70, even with force; what went before it stays deleted, the
// rest stays, and the same delete goes through once the file is closed.
TEST_F(WinTrees, AFileHeldOpenStopsADeleteUntilItIsClosed) {
  fs_->CreateFolder(P("t"));
  fs_->CreateFolder(P("t\\sub"));
  Put("t\\sub\\held.txt", "held");
  HANDLE held =
      CreateFileW((L"\\\\?\\" + W(P("t\\sub\\held.txt"))).c_str(), GENERIC_READ, FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("t"), true); }), err::kPermissionDenied);
  EXPECT_EQ(Get("t\\sub\\held.txt"), "held");
  CloseHandle(held);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("t"), true); }), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// A file with several names in a tree is copied once; its other names
// are names of that copy (where the volume makes hard links at all).
TEST_F(WinTrees, HardLinksInATreeStayHardLinks) {
  fs_->CreateFolder(P("t"));
  fs_->CreateFolder(P("t\\sub"));
  Put("t\\f.txt", "linked");
  if (!CreateHardLinkW((L"\\\\?\\" + W(P("t\\sub\\g.txt"))).c_str(),
                       (L"\\\\?\\" + W(P("t\\f.txt"))).c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here: " << GetLastError();
  }
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("t"), P("c"), false); }), 0);
  const auto info = [&](const std::string& name) {
    BY_HANDLE_FILE_INFORMATION i{};
    HANDLE h = CreateFileW((L"\\\\?\\" + W(P(name))).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    GetFileInformationByHandle(h, &i);
    CloseHandle(h);
    return i;
  };
  const BY_HANDLE_FILE_INFORMATION f = info("c\\f.txt"), g = info("c\\sub\\g.txt");
  EXPECT_EQ(f.nNumberOfLinks, 2u);
  EXPECT_EQ(f.nFileIndexLow, g.nFileIndexLow);
  EXPECT_EQ(f.nFileIndexHigh, g.nFileIndexHigh);
  EXPECT_EQ(Get("c\\sub\\g.txt"), "linked");
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("c"), false); }), 0);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("t"), false); }), 0);
}

// A wildcard's folder at a path of more than 300 characters (past the
// length up to which Wine tells a handle's path) is listed whole by its
// handle: the matches are copied, moved and deleted, and the folder's
// collections hold every entry.
TEST_F(WinTrees, AWildcardsFolderPastThreeHundredCharactersIsListed) {
  const std::string level(150, 'w');
  const std::string path = "wide\\" + level + "\\" + level;
  for (const std::string& folder : {std::string("wide"), "wide\\" + level, path}) {
    fs_->CreateFolder(P(folder));
  }
  fs_->CreateFolder(P("to"));
  ASSERT_GT(P(path).size(), 300u);
  for (const char* name : {"a.txt", "b.txt", "c.dat"}) Put(path + "\\" + name, name);
  fs_->CreateFolder(P(path + "\\sub"));

  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P(path + "\\*.txt"), P("to\\"), false); }), 0);
  EXPECT_EQ(Names("to"), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P(path + "\\?.dat"), P("to\\")); }), 0);
  EXPECT_EQ(Get("to\\c.dat"), "c.dat");
  std::int32_t files = -1, folders = -1;
  EXPECT_EQ(FailureOf([&] {
              files = fs_->GetFolder(P(path))->Files()->Count();
              folders = fs_->GetFolder(P(path))->SubFolders()->Count();
            }),
            0);
  EXPECT_EQ(files, 2);
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P(path + "\\*"), false); }), 0);
  EXPECT_EQ(Names(path), std::vector<std::string>{"sub"});
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("wide"), false); }), 0);
}

// Whether this runs under Wine, whose handles keep the path they were
// opened by when their folder is renamed.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class WinFolderHandles : public zk_test::WinScratch {
 protected:
  // Renames the folder `from` of the scratch folder to `to`, as another
  // program would; false where the system refuses.
  bool Rename(const std::string& from, const std::string& to) const {
    return MoveFileExW((L"\\\\?\\" + W(P(from))).c_str(), (L"\\\\?\\" + W(P(to))).c_str(), 0);
  }

  platform::win32::WinPrimitives primitives_;
};

// A folder held for a reader or for a listing is neither renamed nor
// removed while it is held; one held for its entries may be renamed, and
// what is done through it is done in it at its new place (where the system
// tells a handle's current path: under Wine it is renamed back first).
TEST_F(WinFolderHandles, WhatAHeldFolderIsHeldAgainstAndWhereItsEntriesAre) {
  const struct {
    core::Access access;
    bool renamable;
  } cases[] = {
      {core::Access::kRead, false},
      {core::Access::kList, false},
      {core::Access::kEntries, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.access));
    fs_->CreateFolder(P("d"));
    Put("d\\a.txt", "alpha");
    std::unique_ptr<core::FolderHandle> folder = primitives_.Open(P("d"), c.access);
    ASSERT_EQ(Rename("d", "e"), c.renamable) << GetLastError();
    std::string now = c.renamable ? "e" : "d";
    if (c.renamable && UnderWine()) {
      ASSERT_TRUE(Rename("e", "d"));
      now = "d";
    }

    EXPECT_EQ(primitives_.KindOf(*folder, "a.txt", core::Follow::kLinks), core::EntryKind::kFile);
    EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFile, "*.txt", core::Follow::kLinks),
              std::vector<std::string>{"a.txt"});
    primitives_.MakeChild(*folder, "sub", false);
    EXPECT_TRUE(primitives_.Move(*folder, "a.txt", *folder, "b.txt", false));
    EXPECT_EQ(Names(now), (std::vector<std::string>{"b.txt", "sub"}));
    EXPECT_EQ(Get(now + "\\b.txt"), "alpha");

    folder.reset();
    EXPECT_EQ(zk_test::FailureOf([&] { fs_->DeleteFolder(P(now), false); }), 0);
  }
}

// Remove takes a read-only file only with force, and leaves it as it was
// without; what is not there counts as removed, a folder is not removed.
TEST_F(WinFolderHandles, RemoveAndTheReadOnlyBit) {
  fs_->CreateFolder(P("d"));
  const std::unique_ptr<core::FolderHandle> folder =
      primitives_.Open(P("d"), core::Access::kEntries);
  const struct {
    const char* what;
    bool readOnly;
    bool folder;
    bool force;
    std::int32_t failure;
    bool removed;
  } cases[] = {
      {"a file", false, false, false, 0, true},
      {"a read-only file without force", true, false, false, err::kPermissionDenied, false},
      {"a read-only file with force", true, false, true, 0, true},
      {"a folder", false, true, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder) {
      fs_->CreateFolder(P("d\\x"));
    } else {
      Put("d\\x", "x");
      if (c.readOnly) SetReadOnly("d\\x", true);
    }
    bool removed = false;
    EXPECT_EQ(zk_test::FailureOf([&] { removed = primitives_.Remove(*folder, "x", c.force); }),
              c.failure);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(Exists("d\\x"), !c.removed);
    if (c.readOnly && !c.removed) {
      EXPECT_NE(GetFileAttributesW((L"\\\\?\\" + W(P("d\\x"))).c_str()) & FILE_ATTRIBUTE_READONLY,
                0u)
          << "the bit stays";
    }
    EXPECT_EQ(zk_test::FailureOf([&] { removed = primitives_.Remove(*folder, "none", false); }), 0);
    EXPECT_TRUE(removed) << "nothing there is removed";
    if (Exists("d\\x")) {
      if (c.folder) {
        primitives_.RemoveFolder(*folder, "x");
      } else {
        SetReadOnly("d\\x", false);
        EXPECT_TRUE(primitives_.Remove(*folder, "x", false));
      }
    }
    EXPECT_EQ(Names("d"), std::vector<std::string>{});
  }
}

// The folder of a wildcard is matched as FindFirstFileExW matches it, on
// the listing of the held handle. Where the rules of DOS come in ('?'
// takes nothing before a dot or at the end, and never a dot; a '*' before
// a dot never takes the last dot of the name), Wine's FindFirstFileExW
// matches otherwise than Windows, so these cases say what Windows does. No
// short name that Windows or Wine gives these names matches a pattern here
// that the long name does not.
TEST_F(WinFolderHandles, ListMatchesAsTheSystemsWildcards) {
  fs_->CreateFolder(P("d"));
  const std::string uber = "\303\274ber.txt";  // "über.txt"
  const std::vector<std::string> all = {
      "a",        "a.b.txt", "a.c",      "a.txt",     "ab",    "ab.txt",   "abc",      "abc.txt",
      "abcd.txt", "B.TXT",   "file.txt", "file1.txt", "noext", "notes.tx", "x.tar.gz", uber};
  for (const std::string& name : all) Put("d\\" + name, name);
  fs_->CreateFolder(P("d\\dir.txt"));  // a folder: no file matches it
  const std::unique_ptr<core::FolderHandle> folder = primitives_.Open(P("d"), core::Access::kList);
  using Names = std::vector<std::string>;
  const Names txt = {"a.b.txt", "a.txt",    "ab.txt",    "abc.txt", "abcd.txt",
                     "B.TXT",   "file.txt", "file1.txt", uber};
  const struct {
    const char* pattern;
    Names matches;
  } cases[] = {
      {"*", all},
      {"*.*", all},  // names without a dot too
      {"*?", all},
      {"*.txt", txt},
      {"*.TXT", txt},
      {"?", {"a"}},
      {"??", {"a", "ab"}},  // '?' takes nothing at the end
      {"a?", {"a", "ab"}},
      {"???.txt", {"a.txt", "ab.txt", "abc.txt", "B.TXT"}},  // nor before a dot
      {"file?.txt", {"file.txt", "file1.txt"}},
      {"a?c", {"abc"}},  // never a dot
      {"*.?", {"a", "a.c", "ab", "abc", "noext"}},
      {"a.?", {"a", "a.c"}},
      {"*.tx?",
       {"a.b.txt", "a.txt", "ab.txt", "abc.txt", "abcd.txt", "B.TXT", "file.txt", "file1.txt",
        "notes.tx", uber}},
      {"*c", {"a.c", "abc"}},
      {"*.gz", {"x.tar.gz"}},
      {"x.*", {"x.tar.gz"}},
      {"*.tar.*", {"x.tar.gz"}},
      {"a*", {"a", "a.b.txt", "a.c", "a.txt", "ab", "ab.txt", "abc", "abc.txt", "abcd.txt"}},
      {"\303\234BER*", {uber}},  // case beyond ASCII
      {"*.zip", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFile, c.pattern, core::Follow::kLinks),
              c.matches)
        << c.pattern;
  }
  EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFolder, "*.txt", core::Follow::kNever),
            Names{"dir.txt"});
  EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFile, "", core::Follow::kNever), all)
      << "no pattern: every file";
}

// The names of the files of the folder `full` that FindFirstFileExW gives
// for `pattern` (by the "\\?\" form, as the component named a folder),
// each with its short name, sorted.
std::vector<std::pair<std::string, std::string>> FoundFiles(const std::string& full,
                                                            const std::string& pattern) {
  std::vector<std::pair<std::string, std::string>> found;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW((L"\\\\?\\" + W(full + "\\" + pattern)).c_str(), FindExInfoStandard,
                              &data, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      found.emplace_back(zk_test::U(data.cFileName), zk_test::U(data.cAlternateFileName));
    }
  } while (FindNextFileW(h, &data));
  FindClose(h);
  std::sort(found.begin(), found.end());
  return found;
}

// Where FindFirstFileExW of Windows and of Wine match alike, List gives
// what it gives on the same folder: short names included (Wine makes one
// for every name that is no 8.3 name, and so may Windows), names beyond
// ASCII and outside the BMP, several dots, a leading dot.
TEST_F(WinFolderHandles, ListMatchesAsFindFirstFileWhereItsMatchingIsDefined) {
  fs_->CreateFolder(P("d"));
  for (const char* name :
       {"noext", "a", "a.txt", "B.TXT", "ab.txt", "ab.txtx", "a.txt.bak", "a b.txt", "[x].txt",
        ".profile", "LongFileName.html", "x.tar.gz", "Stra\303\237e.txt", "\303\274ber.txt",
        "\xCF\x83\xCF\x82.txt", "\xF0\x9F\x98\x80.txt"}) {
    Put(std::string("d\\") + name, name);
  }
  fs_->CreateFolder(P("d\\sub.txt"));
  std::vector<std::string> patterns = {
      "*",   "*.*",   "**",   "*.txt",   "*.TXT", "?.txt",     "?*",        "a*",
      "*a*", "*t",    "*x",   "*.t*",    "*.b*",  "a*.txt",    "a.*",       "a.b*",
      ".*",  "*.htm", "*.gz", "*.tar.*", "*~*",   "\xC3\x9C*", "\xCE\xA3*", "*\xF0\x9F\x98\x80*"};
  // The short name of the long one, its last character a wildcard: a
  // pattern only the short name matches.
  const auto longOne = FoundFiles(P("d"), "LongFileName.html");
  ASSERT_EQ(longOne.size(), 1u);
  const std::string shortName = longOne[0].second;
  if (!shortName.empty()) patterns.push_back(shortName.substr(0, shortName.size() - 1) + "?");
  const std::unique_ptr<core::FolderHandle> folder = primitives_.Open(P("d"), core::Access::kList);
  for (const std::string& pattern : patterns) {
    std::vector<std::string> expected;
    for (const auto& [name, alternate] : FoundFiles(P("d"), pattern)) expected.push_back(name);
    std::vector<std::string> listed =
        primitives_.List(*folder, core::EntryKind::kFile, pattern, core::Follow::kNever);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected) << pattern;
  }
  if (!shortName.empty()) {
    EXPECT_EQ(
        primitives_.List(*folder, core::EntryKind::kFile, patterns.back(), core::Follow::kNever),
        std::vector<std::string>{"LongFileName.html"})
        << "by its short name " << shortName;
  }
}

// A folder held for its entries may be renamed away and another put in its
// place under its name: List gives the names of the folder held, not of the
// one its path now names (Wine tells a held folder's path as it was).
TEST_F(WinFolderHandles, ListGivesTheFolderHeldAfterItIsSwapped) {
  fs_->CreateFolder(P("d"));
  fs_->CreateFolder(P("d\\held"));
  Put("d\\a.txt", "held");
  Put("d\\b.dat", "held");
  const std::unique_ptr<core::FolderHandle> folder =
      primitives_.Open(P("d"), core::Access::kEntries);
  ASSERT_TRUE(Rename("d", "aside")) << GetLastError();
  fs_->CreateFolder(P("d"));
  fs_->CreateFolder(P("d\\other"));
  Put("d\\a.txt", "other");
  Put("d\\c.txt", "other");

  using Names = std::vector<std::string>;
  EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFile, "*", core::Follow::kLinks),
            (Names{"a.txt", "b.dat"}));
  EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFile, "*.txt", core::Follow::kNever),
            Names{"a.txt"});
  EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFolder, "*", core::Follow::kNever),
            Names{"held"});
  EXPECT_EQ(primitives_.List(*folder, core::EntryKind::kFolder, "", core::Follow::kLinks),
            Names{"held"});
}
}  // namespace
