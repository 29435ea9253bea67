/*
 * Pins the text-only path functions under both syntaxes; the expected values are fixed strings, so
 * no file or folder has to exist. The tables feed each row to the function under test and compare
 * the result exactly, separators and letter case included. Reading a path apart and joining two
 * parts keep the separators they were given, while making a path absolute rewrites them. That last
 * group needs a current directory, passed in as an argument, and for Windows optionally a callback
 * that knows the current directory of other drives. The temporary names are random, so they are
 * checked by form and spread instead.
 */
#include "platform/core/PathText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

namespace pathtext = platform::core::pathtext;
using platform::PathSyntax;

constexpr PathSyntax kWin = PathSyntax::Windows;
constexpr PathSyntax kPosix = PathSyntax::Posix;

// One text read by the members that take a path apart.
struct Reading {
  PathSyntax syntax;
  const char* path;
  // Separators at the end are passed over first, so `c:\a\b\` still has the name "b"; a bare root
  // or drive has none.
  const char* fileName;
  // The name up to its last dot only: "b.tar.gz" gives "b.tar".
  const char* baseName;
  // Held without its dot, so "b." and "b" both read as empty here and only the file name tells
  // them apart.
  const char* extension;
  // Loses the separators before the name unless they are the root: `c:\a\\b\\` gives `c:\a`, but
  // `c:\a` gives `c:\`. A root has no parent, which is how a caller climbing upwards finds the
  // end.
  const char* parent;
  // For a share this is server and share together, with a doubled separator between them left as
  // written. It is empty in every POSIX row.
  const char* drive;
};

TEST(PathText, TakingAPathApart) {
  const Reading cases[] = {
      // syntax, path, GetFileName, GetBaseName, GetExtensionName,
      // GetParentFolderName, GetDriveName
      {kWin, R"(c:\a\b.txt)", "b.txt", "b", "txt", R"(c:\a)", "c:"},
      {kWin, R"(c:\a\b\)", "b", "b", "", R"(c:\a)", "c:"},
      {kWin, R"(c:\a\\b\\)", "b", "b", "", R"(c:\a)", "c:"},
      {kWin, "c:/a/b.tar.gz", "b.tar.gz", "b.tar", "gz", "c:/a", "c:"},
      {kWin, R"(c:\a)", "a", "a", "", R"(c:\)", "c:"},
      {kWin, R"(c:\)", "", "", "", "", "c:"},
      {kWin, "c:", "", "", "", "", "c:"},
      {kWin, "c:x.txt", "x.txt", "x", "txt", "c:", "c:"},
      {kWin, R"(c:x\y)", "y", "y", "", "c:x", "c:"},
      {kWin, R"(\a\b)", "b", "b", "", R"(\a)", ""},
      {kWin, R"(\a)", "a", "a", "", R"(\)", ""},
      {kWin, R"(\)", "", "", "", "", ""},
      {kWin, "a", "a", "a", "", "", ""},
      {kWin, R"(a\b)", "b", "b", "", "a", ""},
      {kWin, R"(\\server\share\a\b.c)", "b.c", "b", "c", R"(\\server\share\a)",
       R"(\\server\share)"},
      {kWin, R"(\\server\share\a)", "a", "a", "", R"(\\server\share\)", R"(\\server\share)"},
      {kWin, R"(\\server\share)", "", "", "", "", R"(\\server\share)"},
      {kWin, R"(\\server\share\)", "", "", "", "", R"(\\server\share)"},
      {kWin, "//server/share/x", "x", "x", "", "//server/share/", "//server/share"},
      {kWin, R"(\\server)", "", "", "", "", R"(\\server)"},
      {kWin, R"(\\server\\share\a)", "a", "a", "", R"(\\server\\share\)", R"(\\server\\share)"},
      // Dots: a leading dot starts the extension, a trailing one ends an
      // empty one; "." and ".." are names without an extension.
      {kWin, R"(c:\a\.txt)", ".txt", "", "txt", R"(c:\a)", "c:"},
      {kWin, R"(c:\a\b.)", "b.", "b", "", R"(c:\a)", "c:"},
      {kWin, R"(c:\a\..)", "..", "..", "", R"(c:\a)", "c:"},
      {kWin, ".", ".", ".", "", "", ""},
      {kWin, R"(c:\a.b\c)", "c", "c", "", R"(c:\a.b)", "c:"},
      // Wildcards and blanks are characters like any other.
      {kWin, R"(c:\a\*.txt)", "*.txt", "*", "txt", R"(c:\a)", "c:"},
      {kWin, R"(c:\a b\c d.e f)", "c d.e f", "c d", "e f", R"(c:\a b)", "c:"},
      {kWin, "", "", "", "", "", ""},
      // "/" is the one separator; "c:" and "\\x\y" are names.
      {kPosix, "/a/b.txt", "b.txt", "b", "txt", "/a", ""},
      {kPosix, "/a/b/", "b", "b", "", "/a", ""},
      {kPosix, "/a//b//", "b", "b", "", "/a", ""},
      {kPosix, "/a", "a", "a", "", "/", ""},
      {kPosix, "//a", "a", "a", "", "//", ""},
      {kPosix, "/", "", "", "", "", ""},
      {kPosix, "a", "a", "a", "", "", ""},
      {kPosix, "a/b", "b", "b", "", "a", ""},
      {kPosix, R"(c:\a\b)", R"(c:\a\b)", R"(c:\a\b)", "", "", ""},
      {kPosix, "c:", "c:", "c:", "", "", ""},
      {kPosix, R"(/x/a\b.c)", R"(a\b.c)", R"(a\b)", "c", "/x", ""},
      // A leading dot belongs to the name.
      {kPosix, "/home/.profile", ".profile", ".profile", "", "/home", ""},
      {kPosix, "/home/.config.old", ".config.old", ".config", "old", "/home", ""},
      {kPosix, "/a/..", "..", "..", "", "/a", ""},
      {kPosix, "", "", "", "", "", ""},
  };
  for (const Reading& c : cases) {
    // The five checks below name only the call and the values, so the trace adds which row failed.
    // The std::string is needed because two character pointers cannot be added.
    SCOPED_TRACE(std::string(c.syntax == kWin ? "Windows " : "POSIX ") + c.path);
    EXPECT_EQ(pathtext::GetFileName(c.syntax, c.path), c.fileName);
    EXPECT_EQ(pathtext::GetBaseName(c.syntax, c.path), c.baseName);
    EXPECT_EQ(pathtext::GetExtensionName(c.syntax, c.path), c.extension);
    EXPECT_EQ(pathtext::GetParentFolderName(c.syntax, c.path), c.parent);
    EXPECT_EQ(pathtext::GetDriveName(c.syntax, c.path), c.drive);
  }
}

// The seam depends on which side brings a separator. If the path ends in one, those leading the
// name are dropped: "/a//" and "//b" give "/a//b". If only the name has one, it is kept as it is,
// so `c:\a` and "/b" give `c:\a/b`. With neither, one is added, except after a bare Windows drive,
// where "c:b" must stay relative to that drive. An empty side leaves the other unchanged.
TEST(PathText, BuildPathPutsOneSeparatorBetween) {
  const struct {
    PathSyntax syntax;
    const char* path;
    const char* name;
    const char* expected;
  } cases[] = {
      {kWin, R"(c:\a)", "b", R"(c:\a\b)"},
      {kWin, R"(c:\a\)", "b", R"(c:\a\b)"},
      {kWin, R"(c:\a)", R"(\b)", R"(c:\a\b)"},
      {kWin, R"(c:\a\)", R"(\\b)", R"(c:\a\b)"},
      {kWin, "c:/a/", "b", "c:/a/b"},
      {kWin, R"(c:\a)", "/b", "c:\\a/b"},
      {kWin, R"(c:\a)", R"(b\c.txt)", R"(c:\a\b\c.txt)"},
      {kWin, "c:", "b", "c:b"},
      {kWin, "c:", R"(\b)", R"(c:\b)"},
      {kWin, R"(c:\)", "b", R"(c:\b)"},
      {kWin, R"(\\server\share)", "b", R"(\\server\share\b)"},
      {kWin, "a", "b", R"(a\b)"},
      {kWin, "", "b", "b"},
      {kWin, R"(c:\a)", "", R"(c:\a)"},
      {kWin, "", "", ""},
      {kPosix, "/a", "b", "/a/b"},
      {kPosix, "/a/", "b", "/a/b"},
      {kPosix, "/a//", "//b", "/a//b"},
      {kPosix, "/", "b", "/b"},
      {kPosix, "a", "/b", "a/b"},
      {kPosix, "c:", "b", "c:/b"},
      {kPosix, R"(a\)", "b", R"(a\/b)"},
      {kPosix, "", "b", "b"},
      {kPosix, "/a", "", "/a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathtext::BuildPath(c.syntax, c.path, c.name), c.expected)
        << (c.syntax == kWin ? "Windows " : "POSIX ") << c.path << " + " << c.name;
  }
}

TEST(PathText, AbsolutePathNameWithWindowsSyntax) {
  // The drive's own current directory for c:, where one is known.
  const pathtext::DriveDirectory drives = [](const std::string& drive) -> std::string {
    // The row "c:x" expects `C:\Users\me\x`: the drive's letter case comes from this answer, not
    // from the path.
    if (drive == "c:" || drive == "C:") return R"(C:\Users\me)";
    // So "e:x" falls back to the root of its own drive, `e:\x`, just as "z:" does after the empty
    // answer below.
    if (drive == "e:") return R"(f:\elsewhere)";  // an answer for another drive is not taken
    return "";
  };
  // ".." stops at the root, so three of them from `D:\work` still give `D:\`. The path that begins
  // with `\\?\` comes back untouched, its ".." and trailing dot included.
  const struct {
    const char* path;
    // Separators come out as single backslashes, and one is left at the end only where the result
    // is a root.
    const char* expected;
  } cases[] = {
      {"", R"(D:\work)"},
      {".", R"(D:\work)"},
      {"..", R"(D:\)"},
      {R"(..\..\..)", R"(D:\)"},
      {"x", R"(D:\work\x)"},
      {R"(x\)", R"(D:\work\x)"},
      {R"(x\.\y\..\z)", R"(D:\work\x\z)"},
      {"x/y//z", R"(D:\work\x\y\z)"},
      {"*.txt", R"(D:\work\*.txt)"},
      {R"(\)", R"(D:\)"},
      {R"(\x\y)", R"(D:\x\y)"},
      {R"(\\)", R"(D:\)"},
      {R"(c:\)", R"(c:\)"},
      {R"(c:\a\..\b\)", R"(c:\b)"},
      {R"(c:\a\..\..)", R"(c:\)"},
      {"c:/a/b", R"(c:\a\b)"},
      // Drive-relative: below the current directory on its own drive,
      // below the drive's current directory elsewhere, else at its root.
      {"d:x", R"(D:\work\x)"},
      {"d:", R"(D:\work)"},
      {"c:x", R"(C:\Users\me\x)"},
      {"c:..", R"(C:\Users)"},
      {"e:x", R"(e:\x)"},
      {"z:", R"(z:\)"},
      // Trailing dots and blanks go, as the system reads the path.
      {R"(a. \b )", R"(D:\work\a\b)"},
      {R"(x\...\y)", R"(D:\work\x\y)"},
      {"x.", R"(D:\work\x)"},
      {R"(\\server\share\a\..\b)", R"(\\server\share\b)"},
      {R"(\\server\share\..\..)", R"(\\server\share\)"},
      {R"(\\server\share)", R"(\\server\share\)"},
      {"//server/share/x/", R"(\\server\share\x)"},
      {R"(\\server\\share\x)", R"(\\server\share\x)"},
      {R"(\\?\C:\a\..\b.)", R"(\\?\C:\a\..\b.)"},
  };
  for (const auto& c : cases) {
    // "d:x" finds the current directory although the letter case differs; the callback has no
    // answer for "d:", so the result can only come from `D:\work`.
    EXPECT_EQ(pathtext::GetAbsolutePathName(kWin, c.path, R"(D:\work)", drives), c.expected)
        << c.path;
  }
  // Without a way to ask for a drive's current directory, its root.
  EXPECT_EQ(pathtext::GetAbsolutePathName(kWin, "c:x", R"(D:\work)"), R"(c:\x)");
  // On a share, a rooted text stays on the share.
  EXPECT_EQ(pathtext::GetAbsolutePathName(kWin, R"(\x)", R"(\\srv\sh\dir)"), R"(\\srv\sh\x)");
  // The first ".." removes "dir" and the second has nothing left to remove, since server and share
  // together are the root.
  EXPECT_EQ(pathtext::GetAbsolutePathName(kWin, R"(..\..)", R"(\\srv\sh\dir)"), R"(\\srv\sh\)");
}

// No callback is passed, as there are no drives to ask about. A leading "//" collapses to "/"
// here, whereas GetParentFolderName keeps it.
TEST(PathText, AbsolutePathNameWithPosixSyntax) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"", "/home/me"},
      {".", "/home/me"},
      {"..", "/home"},
      {"../../../..", "/"},
      {"x", "/home/me/x"},
      {"x/", "/home/me/x"},
      {"x/./y/../z", "/home/me/x/z"},
      {"/", "/"},
      {"//", "/"},
      {"//a//b/", "/a/b"},
      {"/a/../..", "/"},
      {"*.txt", "/home/me/*.txt"},
      // Dots and blanks are kept; a backslash and a colon are characters.
      {"a. /b ", "/home/me/a. /b "},
      {"...", "/home/me/..."},
      {R"(c:\x)", R"(/home/me/c:\x)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathtext::GetAbsolutePathName(kPosix, c.path, "/home/me"), c.expected) << c.path;
  }
  // The current directory already ends in a separator, so a plain join would give "//x".
  EXPECT_EQ(pathtext::GetAbsolutePathName(kPosix, "x", "/"), "/x");
}

TEST(PathText, TempNamesHaveTheirFormAndVary) {
  std::set<std::string> names;
  for (int i = 0; i < 64; ++i) {
    const std::string name = pathtext::GetTempName();
    // Stops the test on a wrong length, because substr(8) below throws when the name is shorter
    // than eight characters.
    ASSERT_EQ(name.size(), 12u) << name;
    EXPECT_EQ(name.substr(0, 3), "rad") << name;
    EXPECT_EQ(name.substr(8), ".tmp") << name;
    // The search starts after "rad" and must first stop at the dot, at index 8, so indexes 3 to 7
    // are five uppercase hexadecimal digits; a lowercase one would stop it sooner.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 3), 8u) << name;
    // The set drops repeats, so its size after the loop is the number of different names drawn.
    names.insert(name);
  }
  // 64 draws of 2^20 names: a repeat is rare, the same name every time a
  // fault.
  EXPECT_GT(names.size(), 32u);
}

}  // namespace
