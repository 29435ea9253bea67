/*
 * Runs a table of texts through escaping and back, then gives the reverse step escapes that it
 * must refuse. Each row is a test of its own: it compares the escaped form byte for byte, looks
 * for leftover line breaks and undoes the escape to get the first text back. A new kind of
 * character needs only a new row.
 */
#include "errlog/VisibleText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

// The texts are std::string and not const char*, so that a row can hold a NUL byte. The name
// becomes part of a googletest name, so it must be unique and free of spaces.
struct EscapeCase {
  const char* name;  // the case's name in the test's name
  std::string text;
  std::string escaped;
};
// The case by its name, so that the tests' names are the same on every run.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, EscapesAndUndoes) {
  const auto& c = GetParam();
  const std::string escaped = errlog::EscapeControls(c.text);
  EXPECT_EQ(escaped, c.escaped);
  EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
  // An empty optional would not equal the text, so a refused escape fails here too.
  EXPECT_EQ(errlog::UnescapeControls(escaped), c.text);
}

// C2 A9 stays because A9 lies above 9F, although its first byte is that of a C1 control. The NUL
// row needs the s suffix to keep what follows the NUL, and its literal is split after \x07 because
// the d and e of "del" would be read as further hex digits.
INSTANTIATE_TEST_SUITE_P(
    Controls, EscapeTable,
    ::testing::Values(EscapeCase{"Empty", "", ""}, EscapeCase{"Plain", "plain text", "plain text"},
                      EscapeCase{"TabStays", "tab\tstays", "tab\tstays"},
                      EscapeCase{"ForgedLines", "a\r\n2026-01-01 00:00:00\r\nforged",
                                 "a\\r\\n2026-01-01 00:00:00\\r\\nforged"},
                      EscapeCase{"Backslash", "back\\slash", "back\\\\slash"},
                      EscapeCase{"NulBellDel",
                                 "nul\0bell\x07"
                                 "del\x7F"s,
                                 "nul\\x00bell\\x07del\\x7F"},
                      EscapeCase{"Escape", "esc\x1b[31m", "esc\\x1B[31m"},
                      EscapeCase{"NextLine", "nel\xC2\x85line", "nel\\xC2\\x85line"},
                      EscapeCase{"LineAndParagraphSeparators", "ls\xE2\x80\xA8ps\xE2\x80\xA9",
                                 "ls\\xE2\\x80\\xA8ps\\xE2\\x80\\xA9"},
                      EscapeCase{"OtherUtf8Stays", "\xE6\x96\x87\xE4\xBB\xB6 \xC2\xA9",
                                 "\xE6\x96\x87\xE4\xBB\xB6 \xC2\xA9"},
                      EscapeCase{"CutTwoByteSequence", "cut\xC2", "cut\xC2"},
                      EscapeCase{"CutThreeByteSequence", "cut\xE2\x80", "cut\xE2\x80"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// The inputs end right after the backslash, name an unknown letter, have fewer than two digits or
// use G as a digit.
TEST(UnescapeControls, RefusesBrokenEscapes) {
  for (const char* bad : {"\\", "ends\\", "\\q", "\\x", "\\x4", "\\xG0"})
    EXPECT_EQ(errlog::UnescapeControls(bad), std::nullopt) << bad;
}

}  // namespace
