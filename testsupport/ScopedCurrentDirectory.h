/// \file
/// For a test: platform::CurrentDirectory() answers a fixed folder while the
/// object lives, and the hook that was there before comes back after.
#pragma once

#include <string>
#include <utility>

#include "platform/host/CurrentDirectory.h"

namespace zk_test {

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(std::string directory)
      : previous_(platform::SetCurrentDirectoryHook(
            [directory = std::move(directory)] { return directory; })) {}
  ~ScopedCurrentDirectory() { platform::SetCurrentDirectoryHook(std::move(previous_)); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  platform::CurrentDirectoryHook previous_;
};

}  // namespace zk_test
