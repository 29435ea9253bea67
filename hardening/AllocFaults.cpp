/*
 * Replaces the global operator new and delete with malloc and free, and makes a chosen window of
 * allocations throw std::bad_alloc. FailFrom sets the window in shared atomics, each operator new
 * passes through Allocate, and ShouldFail counts the request and compares it with the window. Stop
 * ends the counting but leaves the tally for Failed to read.
 */
#include "hardening/AllocFaults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zk_test::alloc {
namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> seen{0};
std::atomic<std::size_t> first{0};
std::atomic<std::size_t> last{0};
std::atomic<std::size_t> failed{0};

bool ShouldFail() noexcept {
  if (!armed.load(std::memory_order_relaxed)) return false;
  // Requests made while disarmed are not numbered, so the first one after FailFrom is 1.
  const std::size_t n = ++seen;
  if (n < first || n > last) return false;
  ++failed;
  return true;
}

}  // namespace

void FailFrom(std::size_t n, std::size_t count) noexcept {
  // Disarmed until the window is complete, so no allocation is judged against half-set bounds.
  armed = false;
  seen = 0;
  failed = 0;
  first = n;
  // FailFrom(3, 2) gives last = 4, failing the third and fourth; a sum that wraps becomes
  // kForever.
  last = count == kForever || n + count < n ? kForever : n + count - 1;
  armed = true;
}

void Stop() noexcept { armed = false; }

std::size_t Failed() noexcept { return failed; }

bool Effective() noexcept {
  // This discards any window and tally already set.
  FailFrom(1);
  bool took = false;
  try {
    // Through a pointer, as every other caller reaches it: a call the
    // compiler inlines here would bypass a stand-in, and a new-expression's
    // allocation may be elided altogether.
    void* (*volatile allocate)(std::size_t) = &::operator new;
    ::operator delete(allocate(16));
  } catch (const std::bad_alloc&) {
    took = true;
  }
  Stop();
  return took;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace zk_test::alloc

void* operator new(std::size_t size) { return zk_test::alloc::Allocate(size); }
void* operator new[](std::size_t size) { return zk_test::alloc::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return zk_test::alloc::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return zk_test::alloc::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
