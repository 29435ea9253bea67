/// \file
/// A scratch folder in which tests plant links: under Wine a Unix symbolic
/// link made by the Unix shell of the machine Wine runs on (the listing
/// marks it as a reparse point and every open follows it), on Windows a
/// junction. Windows links cannot be made under Wine (CreateSymbolicLinkW
/// makes nothing, junctions are refused).
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/tests/WinFixture.h"

namespace zk_test {

/// Wine's name of the Unix path of a Windows path (empty elsewhere).
std::string UnixPathOf(const std::string& path);

/// Makes the empty folder `link` a junction to the folder `target` (full
/// paths); false where the system makes none.
bool MakeJunction(const std::wstring& link, const std::wstring& target);

class WinLinks : public WinScratch {
 protected:
  /// Skips the test where neither kind of link can be made.
  void SetUp() override;
  void TearDown() override;

  /// Makes the folders `names` of the scratch folder, in that order.
  void MakeFolders(std::initializer_list<const char*> names) const;
  /// Takes the links planted away (Windows removes a junction as itself;
  /// Wine deletes what a link leads to, so its Unix side removes them).
  void Unplant();
  /// Runs `script` with the Unix shell and waits until it is through.
  void Shell(const std::string& script) const;
  /// Puts a link to the folder `victim` at `link` (both in the scratch
  /// folder): a Unix link under Wine, a junction on Windows.
  void Plant(const std::string& link, const std::string& victim);
  /// Renames the folder `held` of the scratch folder to `aside` and puts a
  /// link to the folder `victim` in its place.
  void Swap(const std::string& held, const std::string& aside, const std::string& victim);
  /// Every entry below `folder`, by its path below it: a folder as
  /// "name\" with no bytes, a file with its bytes.
  std::map<std::string, std::string> Files(const std::string& folder) const;

  bool wine_ = false;
  std::vector<std::string> links_;
};

}  // namespace zk_test
