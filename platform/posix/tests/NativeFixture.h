/// \file
/// Shared pieces of the native component's tests: a fixture with a fresh
/// temporary folder and the component, and helpers to look at outcomes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"
#include "testsupport/Failures.h"
#include "testsupport/Processes.h"
#include "testsupport/TempFolder.h"

namespace zk_test {

class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override;

  /// The path of `name` inside the temporary folder.
  std::string P(const std::string& name) const { return tmp_.P(name); }
  /// Makes the file `name` with `bytes` (and the permission bits `mode`).
  void Put(const std::string& name, const std::string& bytes, int mode = 0644) const {
    tmp_.Put(name, bytes, mode);
  }
  /// The bytes of the file `name`; fails the test if it cannot be read.
  std::string Get(const std::string& name) const { return tmp_.Get(name); }
  void MakeTestFolder(const std::string& name) const;
  void Link(const std::string& target, const std::string& name) const;
  bool Exists(const std::string& name) const;  // without following links
  int Mode(const std::string& name) const;     // the permission bits
  /// The names in the temporary folder (or in one of its folders), sorted.
  std::vector<std::string> Entries(const std::string& folder = "") const;

  /// Removed with the fixture, whatever permissions a test took away.
  TempFolder tmp_{"zk-native"};
  std::string dir_;
  platform::Ref<platform::FileSystem> fs_;
};

}  // namespace zk_test
