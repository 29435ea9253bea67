#include "testsupport/Failures.h"

#include <gtest/gtest.h>

#include "platform/api/Failure.h"

namespace zk_test {

int FailureOf(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.Description(), platform::StandardDescription(f.Number()));
    return f.Number();
  }
}

}  // namespace zk_test
