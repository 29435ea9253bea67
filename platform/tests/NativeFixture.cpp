#include "platform/tests/NativeFixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ObjectFactory.h"

namespace zk_test {

void NativeTest::SetUp() {
  ASSERT_TRUE(tmp_.Made());
  dir_ = tmp_.Path();
  fs_ = platform::CreateObject(platform::kFileSystemObjectName);
}

void NativeTest::MakeTestFolder(const std::string& name) const {
  ASSERT_EQ(::mkdir(P(name).c_str(), 0755), 0) << name;
}

void NativeTest::Link(const std::string& target, const std::string& name) const {
  ASSERT_EQ(::symlink(target.c_str(), P(name).c_str()), 0) << name;
}

bool NativeTest::Exists(const std::string& name) const {
  struct stat st;
  return ::lstat(P(name).c_str(), &st) == 0;
}

int NativeTest::Mode(const std::string& name) const {
  struct stat st;
  EXPECT_EQ(::lstat(P(name).c_str(), &st), 0) << name;
  return static_cast<int>(st.st_mode & 07777);
}

std::vector<std::string> NativeTest::Entries(const std::string& folder) const {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? dir_.c_str() : P(folder).c_str());
  EXPECT_NE(d, nullptr) << folder;
  // The check above does not end the function, and readdir must not be given a null pointer.
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order, and tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zk_test
