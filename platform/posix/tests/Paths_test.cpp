// Path texts: normalisation against a current directory, and wildcards.
#include "platform/host/posix/Paths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/host/CurrentDirectory.h"
#include "platform/posix/tests/NativeFixture.h"
#include "testsupport/ScopedCurrentDirectory.h"

namespace {

using platform::posix::MatchesWildcard;
using platform::posix::Normalise;

class PathsTest : public ::testing::Test {
 protected:
  zk_test::ScopedCurrentDirectory cwd_{"/work/dir"};
};

TEST_F(PathsTest, NormalisesByTheTextAlone) {
  struct Case {
    const char* text;
    const char* abs;
    bool folderOnly;
  } cases[] = {
      {"/", "/", true},
      {"//", "/", true},
      {"/tmp", "/tmp", false},
      {"//tmp/a/", "/tmp/a", true},
      {"/tmp//a///b", "/tmp/a/b", false},
      {"/tmp/./a/.", "/tmp/a", true},
      {"/tmp/a/..", "/tmp", true},
      {"/tmp/a/../b", "/tmp/b", false},
      {"/..", "/", true},
      {"/../../x", "/x", false},
      {"x", "/work/dir/x", false},
      {"x/y/", "/work/dir/x/y", true},
      {".", "/work/dir", true},
      {"..", "/work", true},
      {"../../../x", "/x", false},
      {"./.hidden", "/work/dir/.hidden", false},
      {"...", "/work/dir/...", false},
      {"a b/c\\d", "/work/dir/a b/c\\d", false},
  };
  for (const Case& c : cases) {
    auto p = Normalise(c.text);
    EXPECT_EQ(p.full, c.abs) << c.text;
    EXPECT_EQ(p.folderOnly, c.folderOnly) << c.text;
  }
}

TEST_F(PathsTest, AnEmbeddedNulIsABadFileName) {
  EXPECT_EQ(zk_test::FailureOf([] { Normalise(std::string("/tmp/a\0b", 8)); }),
            platform::err::kBadFileName);
}

TEST(Paths, LastComponentAndParent) {
  using platform::posix::LastComponent;
  using platform::posix::ParentOf;
  EXPECT_EQ(LastComponent("/a/b/c"), "c");
  EXPECT_EQ(LastComponent("/a"), "a");
  EXPECT_EQ(LastComponent("/"), "");
  EXPECT_EQ(ParentOf("/a/b/c"), "/a/b");
  EXPECT_EQ(ParentOf("/a"), "/");
  EXPECT_EQ(ParentOf("/"), "/");
  EXPECT_EQ(platform::posix::Join("/", "a"), "/a");
  EXPECT_EQ(platform::posix::Join("/a", "b"), "/a/b");
}

TEST(Paths, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "a.txt", true},
      {"*", ".hidden", false},  // a leading dot is matched only by a
                                // dot
      {".*", ".hidden", true},
      {"?hidden", ".hidden", false},
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", ".a.txt", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"*a*", "banana", true},
      {"[ab]", "a", false},  // brackets are plain characters
      {"[ab]*", "[ab]x", true},
      {"a\\*", "a\\bc", true},    // so is the backslash
      {"*.TXT", "a.txt", false},  // names compare case-sensitively
      {"é*", "été", true},
      // '?' is one character: a UTF-8 sequence of 2, 3 or 4 bytes, or one
      // byte that starts none; '*' never ends inside a character.
      {"?", "é", true},
      {"??", "é", false},
      {"?", "中", true},
      {"?", "\xF0\x9F\x98\x80", true},  // U+1F600, four bytes
      {"?", "\xFF", true},              // not UTF-8: one byte, one character
      {"??", "\xC3\x28", true},         // a lead byte without its continuation
      {"?", "\xE0\x80\x80", false},     // an overlong form is three bytes
      {"?", "\xED\xA0\x80", false},     // so is a surrogate
      {"\xC3*", "é", false},            // a part of a character matches nothing
      {"*\xA9", "é", false},
      {"a*?b", "a中b", true},
      {"*?", "", false},
      {"**?**", "中", true},
      {"*.", ".", false},
  };
  // The same answers whatever the locale says: a Qt program runs under
  // C.UTF-8, a plain one under "C".
  for (const char* locale : {"C", "C.UTF-8"}) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) {
      EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches)
          << locale << ": " << c.pattern << " " << c.name;
    }
    std::setlocale(LC_ALL, previous.c_str());
  }
  // No recursion and no blow-up on a pattern of many stars.
  EXPECT_FALSE(MatchesWildcard(std::string(2000, '*') + "b", std::string(4000, 'a')));
  EXPECT_TRUE(platform::posix::HasWildcard("a*"));
  EXPECT_TRUE(platform::posix::HasWildcard("a?"));
  EXPECT_FALSE(platform::posix::HasWildcard("[a]"));
}

}  // namespace
