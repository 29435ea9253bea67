#include "errlog/VisibleText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct EscapeCase {
  std::string text;
  std::string escaped;
};

class EscapeTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, EscapesAndUndoes) {
  const auto& c = GetParam();
  const std::string escaped = errlog::EscapeControls(c.text);
  EXPECT_EQ(escaped, c.escaped);
  EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(errlog::UnescapeControls(escaped), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, EscapeTable,
    ::testing::Values(
        EscapeCase{"", ""}, EscapeCase{"plain text", "plain text"},
        EscapeCase{"tab\tstays", "tab\tstays"},
        EscapeCase{"a\r\n2026-01-01 00:00:00\r\nforged", "a\\r\\n2026-01-01 00:00:00\\r\\nforged"},
        EscapeCase{"back\\slash", "back\\\\slash"},
        EscapeCase{"nul\0bell\x07"
                   "del\x7F"s,
                   "nul\\x00bell\\x07del\\x7F"},
        EscapeCase{"esc\x1b[31m", "esc\\x1B[31m"},
        EscapeCase{"nel\xC2\x85line", "nel\\xC2\\x85line"},
        EscapeCase{"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls\\xE2\\x80\\xA8ps\\xE2\\x80\\xA9"},
        EscapeCase{"\xE6\x96\x87\xE4\xBB\xB6 \xC2\xA9", "\xE6\x96\x87\xE4\xBB\xB6 \xC2\xA9"},
        EscapeCase{"cut\xC2", "cut\xC2"}, EscapeCase{"cut\xE2\x80", "cut\xE2\x80"}));

TEST(UnescapeControls, RefusesBrokenEscapes) {
  for (const char* bad : {"\\", "ends\\", "\\q", "\\x", "\\x4", "\\xG0"})
    EXPECT_EQ(errlog::UnescapeControls(bad), std::nullopt) << bad;
}

}  // namespace
