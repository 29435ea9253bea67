// The special folders of Windows and the version information of its files,
// through the component.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/AppInfo.h"
#include "platform/win32/tests/WinFixture.h"

namespace {

using namespace platform::err;
using zk_test::FailureOf;
using zk_test::W;

class WinSpecialFolders : public zk_test::WinScratch {};

TEST_F(WinSpecialFolders, TheSystemFolderIsInTheWindowsFolder) {
  const std::string windows = fs_->GetSpecialFolder(0)->Path();
  const std::string system = fs_->GetSpecialFolder(1)->Path();
  EXPECT_EQ(fs_->GetParentFolderName(system), windows);
  EXPECT_TRUE(fs_->FileExists(fs_->BuildPath(system, "kernel32.dll"))) << system;
  EXPECT_NE(system, windows);
}

TEST_F(WinSpecialFolders, TheTemporaryFolderFollowsTmp) {
  wchar_t saved[32767];
  const DWORD had = GetEnvironmentVariableW(L"TMP", saved, 32767);
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", W(root_ + "\\").c_str()));
  platform::Ref<platform::Folder> temp;
  EXPECT_EQ(FailureOf([&] { temp = fs_->GetSpecialFolder(2); }), 0);
  if (temp) {
    EXPECT_EQ(temp->Path(), root_) << "without the separator at the end";
  }
  // A temporary folder that is not there is no folder.
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", W(root_ + "\\none").c_str()));
  EXPECT_EQ(FailureOf([&] { fs_->GetSpecialFolder(2); }), kPathNotFound);
  SetEnvironmentVariableW(L"TMP", had > 0 ? saved : nullptr);
}

TEST_F(WinSpecialFolders, FileVersionsAreTheFilesOwn) {
  Put("text.txt", "no program");
  Put("fake.dll", "MZ but no more");
  const std::string here = platform::AppPath();
  const struct {
    std::string path;
    int failure;
    const char* version;
  } cases[] = {
      // The file version, not the product version (9.9.9.9), in decimal.
      {here + "\\Versioned.dll", 0, "1.2.30.40000"},
      // A program without version information, and files that are none.
      {here + "\\" + platform::AppTitle() + ".exe", 0, ""},
      {P("text.txt"), 0, ""},
      {P("fake.dll"), 0, ""},
      {P("none.dll"), kFileNotFound, ""},
      {P("none\\x.dll"), kPathNotFound, ""},
      {root_, kFileNotFound, ""},
  };
  for (const auto& c : cases) {
    std::string version = "unset";
    EXPECT_EQ(FailureOf([&] { version = fs_->GetFileVersion(c.path); }), c.failure) << c.path;
    if (c.failure == 0) {
      EXPECT_EQ(version, c.version) << c.path;
    }
  }
}

}  // namespace
