// Shared pieces of the native component's tests: a fixture with a fresh
// temporary folder and the component, and helpers to look at outcomes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace zk_test {

// The number of the platform::Failure that `body` throws, or 0 when it
// completes. Checks that the failure carries its standard description.
int FailureOf(const std::function<void()>& body);

// Runs `body` in a child process without privileges and returns its exit
// code: a child of root drops to the user nobody (65534), any other runs as
// the user it is. A child that could not drop its privileges, or whose body
// threw, exits with 255; keep the codes of `body` below that.
int RunUnprivileged(const std::function<int()>& body);

// The open descriptors of this process.
int OpenDescriptorCount();

class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of `name` inside the temporary folder.
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // Makes the file `name` with `bytes` (and the permission bits `mode`).
  void Put(const std::string& name, const std::string& bytes, int mode = 0644) const;
  // The bytes of the file `name`; fails the test if it cannot be read.
  std::string Get(const std::string& name) const;
  void MakeFolder(const std::string& name) const;
  void Link(const std::string& target, const std::string& name) const;
  bool Exists(const std::string& name) const;  // without following links
  int Mode(const std::string& name) const;     // the permission bits
  // The names in the temporary folder (or in one of its folders), sorted.
  std::vector<std::string> Entries(const std::string& folder = "") const;

  std::string dir_;
  platform::Ref<platform::FileSystem> fs_;
};

}  // namespace zk_test
