/// \file
/// A scratch folder on drive C: for the tests of the Windows component
/// (C:\zk-test-<process>-<n>), made for each test and removed with all it
/// holds afterwards, read-only files included.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/api/FileSystem.h"
#include "platform/host/win32/WinApi.h"
#include "testsupport/Failures.h"

namespace zk_test {

/// The UTF-16 form of a UTF-8 test text.
std::wstring W(const std::string& utf8);
/// The UTF-8 form of a UTF-16 name, as the system gave it.
std::string U(const std::wstring& w);

/// Makes a new, empty folder C:\<prefix>-<process>-<n> and returns its path
/// (empty, and the test failed, when it cannot).
std::string MakeScratchFolder(const std::string& prefix);
/// Removes `path` (a file or a whole folder, read-only files included)
/// through its "\\?\" form.
void RemoveTree(const std::wstring& path);

class WinScratch : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// The path of `name` inside the scratch folder.
  std::string P(const std::string& name) const { return root_ + "\\" + name; }
  /// Makes the file `name` with `bytes`, replacing what was there.
  void Put(const std::string& name, const std::string& bytes) const;
  /// The bytes of the file `name`.
  std::string Get(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void SetReadOnly(const std::string& name, bool on) const;
  /// The names in the scratch folder (or a folder below it), as stored.
  std::vector<std::string> Names(const std::string& folder = "") const;

  platform::Ref<platform::FileSystem> fs_;
  std::string root_;
};

}  // namespace zk_test
