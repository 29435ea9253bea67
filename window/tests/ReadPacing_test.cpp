// Read File's batches, as both windows gather them.
#include "window/ReadPacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zelkarin::kBatchLines;
using zelkarin::ReadBatch;

TEST(ReadBatch, IsFullAtTheBatchLimitWithEveryLineAndItsLineEndInOrder) {
  struct Case {
    const char* what;
    const char* lineEnd;  // null: the default
    std::string expectedEnd;
  };
  const Case cases[] = {{"CR LF by default", nullptr, "\r\n"}, {"the box's own LF", "\n", "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadBatch batch = c.lineEnd ? ReadBatch(c.lineEnd) : ReadBatch();
    EXPECT_TRUE(batch.Empty());
    std::string expected;
    for (int i = 1; i < kBatchLines; ++i) {
      const std::string line = i % 7 ? "line " + std::to_string(i) : std::string();
      ASSERT_FALSE(batch.Add(line)) << "full after " << i << " lines";
      expected += line + c.expectedEnd;
    }
    EXPECT_TRUE(batch.Add("last")) << "not full after the limit";
    expected += "last" + c.expectedEnd;
    EXPECT_EQ(batch.Text(), expected);

    // After Clear the count starts again: a whole batch more before full.
    batch.Clear();
    EXPECT_TRUE(batch.Empty());
    for (int i = 1; i < kBatchLines; ++i) ASSERT_FALSE(batch.Add("x")) << "full after " << i;
    EXPECT_TRUE(batch.Add("x"));
  }
}

TEST(PassPacer, TheFirstPassIsDueAtOnce) { EXPECT_TRUE(zelkarin::PassPacer().Due()); }

}  // namespace
