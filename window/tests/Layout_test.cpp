// The resize rule and the twips, and the text of a failure.
#include "window/Layout.h"

#include <gtest/gtest.h>

#include "window/Texts.h"

namespace {

using zelkarin::Placement;

TEST(ResizeRule, PlacesTheBoxWithAMarginAndKeepsSizesThatWouldBeNegative) {
  struct Case {
    int clientWidth, clientHeight;
    Placement expected;
  };
  // None of these values equals a computed result below, so a kept size can be told from a new
  // one. The 7 and 9 must give way to 50 in every row.
  const Placement before{7, 9, 500, 300};
  // The margin is 50 on each side, so a size is the client size less 100: 12750 gives 12650 and
  // 101 gives 1. Width and height are judged separately, so one can be kept while the other
  // changes.
  const Case cases[] = {
      {12750, 6285, {50, 50, 12650, 6185}},  // the window as designed
      {100, 6285, {50, 50, 0, 6185}},        // exactly 100 wide: width 0
      {6285, 100, {50, 50, 6185, 0}},
      {99, 6285, {50, 50, 500, 6185}},  // width would be -1: kept
      {6285, 99, {50, 50, 6185, 300}},
      {0, 0, {50, 50, 500, 300}},  // minimised: only top and left
      {30, 40, {50, 50, 500, 300}},
      {101, 101, {50, 50, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clientWidth << " x " << c.clientHeight);
    const Placement got = zelkarin::ApplyResizeRule(before, c.clientWidth, c.clientHeight);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

// There are 1440 twips to the inch, so pixels are twips * dpi / 1440: 12750 * 96 / 1440 = 850. At
// 120 dpi one pixel is 1440 / 120 = 12 twips. All these cases divide exactly, so they say nothing
// about rounding.
TEST(Twips, ConvertAtTheScreensDpi) {
  EXPECT_EQ(zelkarin::TwipsToPixels(12750, 96), 850);
  EXPECT_EQ(zelkarin::TwipsToPixels(6285, 96), 419);
  EXPECT_EQ(zelkarin::PixelsToTwips(850, 96), 12750);
  EXPECT_EQ(zelkarin::TwipsToPixels(12750, 192), 1700);
  EXPECT_EQ(zelkarin::PixelsToTwips(1, 120), 12);
  // Ties the design-size constants to the same 850 by 419 pixels as the literals above.
  EXPECT_EQ(zelkarin::TwipsToPixels(zelkarin::kClientWidthTwips, 96), 850);
  EXPECT_EQ(zelkarin::TwipsToPixels(zelkarin::kClientHeightTwips, 96), 419);
}

// The first failure is given only a number and takes its description from it; the second brings
// its own text, which must come through unchanged, as must the minus sign.
TEST(FailureText, NumberAndDescription) {
  EXPECT_EQ(zelkarin::FailureText(platform::Failure(53)), "Error 53: File not found");
  EXPECT_EQ(zelkarin::FailureText(platform::Failure(-1, "无法创建")), "Error -1: 无法创建");
}

}  // namespace
