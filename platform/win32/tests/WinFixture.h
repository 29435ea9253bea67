// A scratch folder on drive C: for the tests of the Windows component
// (C:\zk-test-<process>-<n>), made for each test and removed with all it
// holds afterwards, read-only files included.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/win32/WinApi.h"

namespace zk_test {

// The failure number that `body` raises, 0 when it raises none.
std::int32_t FailureOf(const std::function<void()>& body);

// The UTF-16 form of a UTF-8 test text.
std::wstring W(const std::string& utf8);

class WinScratch : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of `name` inside the scratch folder.
  std::string P(const std::string& name) const { return root_ + "\\" + name; }
  // Makes the file `name` with `bytes`, replacing what was there.
  void Put(const std::string& name, const std::string& bytes) const;
  // The bytes of the file `name`.
  std::string Get(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void SetReadOnly(const std::string& name, bool on) const;
  // The names in the scratch folder (or a folder below it), as stored.
  std::vector<std::string> Names(const std::string& folder = "") const;

  platform::Ref<platform::FileSystem> fs_;
  std::string root_;
};

}  // namespace zk_test
