/// \file
/// Failing allocations on purpose: the test program that links
/// AllocFaults.cpp replaces the global operator new, which throws
/// std::bad_alloc for the allocations chosen here and otherwise allocates as
/// usual. Only one thread may arm it at a time.
#pragma once

#include <cstddef>
#include <limits>

namespace zk_test::alloc {

inline constexpr std::size_t kForever = std::numeric_limits<std::size_t>::max();

/// From the n-th allocation from now on (1-based), `count` allocations fail
/// (kForever: every one until Stop()).
void FailFrom(std::size_t n, std::size_t count = 1) noexcept;
/// Lets every allocation succeed again.
void Stop() noexcept;
/// Allocations that failed since the last FailFrom.
std::size_t Failed() noexcept;
/// Whether failing allocations takes effect: false when another operator new
/// (valgrind's, say) stands in for ours.
bool Effective() noexcept;

}  // namespace zk_test::alloc
