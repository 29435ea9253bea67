/// \file
/// A process-wide replaceable function, read and replaced under a lock: the
/// form of every hook of the host services (clock, current directory, event
/// pump). Header-only, so every host's target uses the same one.
#pragma once

#include <mutex>
#include <utility>

namespace platform {

template <class Function>
class Hook {
 public:
  /// A copy of the function installed (empty: none), so that the caller may
  /// run it while another thread, or the function itself, replaces it.
  Function Get() const {
    std::lock_guard lock(mutex_);
    return function_;
  }

  /// Installs `function` and returns the one it replaces.
  Function Exchange(Function function) {
    std::lock_guard lock(mutex_);
    return std::exchange(function_, std::move(function));
  }

 private:
  mutable std::mutex mutex_;
  Function function_;
};

}  // namespace platform
