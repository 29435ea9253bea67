/// \file
/// Failures as numbers, for tables of expected outcomes.
#pragma once

#include <functional>

namespace zk_test {

/// The number of the platform::Failure that `body` throws, or 0 when it
/// completes. Checks that the failure carries its standard description.
int FailureOf(const std::function<void()>& body);

}  // namespace zk_test
