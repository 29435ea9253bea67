// Full paths of the Windows component from the texts users type, with a
// current directory of C:\work (the hook the chain creation uses as well).
#include "platform/host/win32/WinPaths.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/api/Failure.h"
#include "platform/host/CurrentDirectory.h"
#include "testsupport/Failures.h"
#include "testsupport/ScopedCurrentDirectory.h"

namespace {

using namespace platform::win32;

class WinPaths : public ::testing::Test {
 protected:
  // Relative texts in the tables depend on this folder: "x\y" becomes C:\work\x\y, "\x\y" takes
  // only its drive, and ".." climbs to C:\.
  zk_test::ScopedCurrentDirectory cwd_{"C:\\work"};
};

TEST_F(WinPaths, TextsBecomeFullPaths) {
  const struct {
    const char* text;
    const wchar_t* full;
    // Expected true where the text ends in a separator or in a component of only dots and blanks,
    // so that only a folder can be meant. "c:" has neither and expects false, although it stands
    // for the current directory.
    bool folderOnly;
  } cases[] = {
      {"x\\y", L"C:\\work\\x\\y", false},
      {"\\x\\y", L"C:\\x\\y", false},
      {"c:x", L"C:\\work\\x", false},
      {"C:/a//b/../c\\", L"C:\\a\\c", true},
      {"C:\\a\\\\b", L"C:\\a\\b", false},
      {"c:\\\\", L"c:\\", true},
      {"c:", L"C:\\work", false},
      {"..", L"C:\\", true},
      {"C:\\..\\..", L"C:\\", true},
      {"\\\\server\\share", L"\\\\server\\share\\", false},
      {"\\\\server\\share\\x\\..\\", L"\\\\server\\share\\", true},
      {"\\\\?\\C:\\a\\..\\b", L"C:\\a\\..\\b", false},
      {"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x", false},
      {"C:\\x\\NUL", L"\\\\.\\NUL", false},
      // Trailing dots and blanks go from every component.
      {"C:\\a. \\b ", L"C:\\a\\b", false},
      {"C:\\a\\b. .\\", L"C:\\a\\b", true},
      {"C:\\a\\...\\b", L"C:\\a\\b", false},
      {"C:\\a\\.. ", L"C:\\a", true},
      {"C:\\a\\ ", L"C:\\a", true},
      {"c:.", L"C:\\work", true},
      {"x. /y", L"C:\\work\\x\\y", false},
      {"\\\\server \\share.\\x", L"\\\\server\\share\\x", false},
      {"\\\\?\\C:\\a \\b.", L"C:\\a \\b.", false},
  };
  // SameText ignores case, so the table does not fix the case of a drive letter. In "C:\a\.. " the
  // blank makes the last component something other than "..": it is trimmed away to nothing and
  // leaves C:\a, where a real ".." would have given C:\.
  for (const auto& c : cases) {
    const FullPath p = Normalise(c.text);
    EXPECT_TRUE(SameText(p.full, c.full)) << c.text;
    EXPECT_EQ(p.folderOnly, c.folderOnly) << c.text;
  }
}

// A root keeps its final separator and other paths have none. ParentOf gives a root back
// unchanged, so a loop that climbs by parents has to stop at IsRoot rather than wait for an empty
// text.
TEST_F(WinPaths, RootsPartsAndTheLongForm) {
  EXPECT_TRUE(IsRoot(L"C:\\"));
  EXPECT_TRUE(IsRoot(L"\\\\server\\share\\"));
  EXPECT_FALSE(IsRoot(L"C:\\a"));
  EXPECT_FALSE(IsRoot(L"\\\\server\\share\\a"));
  EXPECT_FALSE(IsRoot(L"\\\\.\\NUL"));
  EXPECT_EQ(ParentOf(L"C:\\a"), L"C:\\");
  EXPECT_EQ(ParentOf(L"C:\\a\\b"), L"C:\\a");
  EXPECT_EQ(ParentOf(L"\\\\server\\share\\a"), L"\\\\server\\share\\");
  EXPECT_EQ(ParentOf(L"C:\\"), L"C:\\");
  EXPECT_EQ(LastComponent(L"C:\\a\\b"), L"b");
  EXPECT_EQ(LastComponent(L"C:\\"), L"");
  EXPECT_EQ(ApiPath(L"C:\\a"), L"\\\\?\\C:\\a");
  // For a share, "UNC\" takes the place of the two leading backslashes instead of being put before
  // them.
  EXPECT_EQ(ApiPath(L"\\\\server\\share\\a"), L"\\\\?\\UNC\\server\\share\\a");
  EXPECT_EQ(FromApiPath(L"\\\\?\\UNC\\server\\share\\a"), L"\\\\server\\share\\a");
  // The conversion works on the text alone: a short name such as PROGRA~1 is not expanded.
  EXPECT_EQ(FromApiPath(L"\\\\?\\C:\\PROGRA~1"), L"C:\\PROGRA~1");
}

TEST(WinPathNames, CompareWithoutCaseAsTheSystemCompares) {
  using Pair = std::pair<const wchar_t*, const wchar_t*>;
  for (const Pair& p :
       {Pair{L"abc", L"ABC"}, Pair{L"a-b_c~1", L"A-B_C~1"}, Pair{L"", L""}, Pair{L"@[`{", L"@[`{"},
        // beyond ASCII by the system's table, and the ASCII after it
        Pair{L"caf\u00e9", L"CAF\u00c9"}, Pair{L"\u00e9x", L"\u00c9X"}}) {
    EXPECT_TRUE(SameText(p.first, p.second)) << ::testing::PrintToString(std::wstring(p.first));
  }
  for (const Pair& p :
       {Pair{L"abc", L"abd"}, Pair{L"abc", L"abcd"}, Pair{L"[", L"{"},  // no letters: no case
        Pair{L"ab\u00e9", L"AB\u00eb"},
        Pair{L"stra\u00dfe", L"STRASSE"}}) {  // one unit is one unit
    EXPECT_FALSE(SameText(p.first, p.second)) << ::testing::PrintToString(std::wstring(p.first));
  }
}

// Normalise turns C:\x\NUL into the device \\.\NUL, as the first table shows; CheckedPath must
// refuse such a text instead. What counts is the component up to its first dot, without trailing
// blanks: "COM1 .log" is COM1, while "x.NUL" and " NUL" are ordinary names. A colon is accepted
// only after the drive letter, so "c:x" passes and "c:x:y" does not.
TEST_F(WinPaths, ReservedNamesAndColonsAreRefusedInEveryComponent) {
  const struct {
    const char* text;
    bool refused;
  } cases[] = {
      {"NUL", true},
      {"c:\\x\\nul.txt", true},
      {"COM1 .log", true},
      {"Aux. ", true},
      {"x\\CON\\y", true},
      {"x/prn/y", true},
      {"LPT\xC2\xB2", true},
      {"conout$", true},
      {"C:\\a.txt:s", true},
      {"c:x:y", true},
      {"\\\\?\\C:\\NUL", true},
      {"\\\\?\\UNC\\srv\\share\\a:b", true},
      {"\\\\srv\\CON\\x", true},
      {"c:x", false},
      {"\\\\?\\C:\\x", false},
      {"C:\\NULL", false},
      {"C:\\COM10", false},
      {"C:\\LPT", false},
      {"C:\\CONSOLE.txt", false},
      {"C:\\x.NUL", false},
      {"C:\\ NUL", false},
      {"\\\\.\\COM1", false},  // the device namespace is a device by its form
      // Each length a reserved name has, in any case, and its near misses.
      {"C:\\coM9.x.y", true},
      {"C:\\COM\xC2\xB9", true},
      {"C:\\CONIN$ .a", true},
      {"C:\\ConOut$", true},
      {"C:\\COMX", false},
      {"C:\\CON\xC2\xB9", false},
      {"C:\\CONINX", false},
      {"C:\\CONOUTX", false},
      {"C:\\C\xC3\x96N", false},
      {"C:\\NU", false},
  };
  for (const auto& c : cases) {
    // FailureOf gives the number of the failure raised, or 0 when the call went through, so one
    // comparison serves both kinds of row.
    EXPECT_EQ(zk_test::FailureOf([&] { CheckedPath(c.text); }),
              c.refused ? platform::err::kBadFileName : 0)
        << c.text;
  }
}

}  // namespace
