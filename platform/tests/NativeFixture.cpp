#include "platform/tests/NativeFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/ObjectFactory.h"

namespace zk_test {

int FailureOf(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.Description(), platform::StandardDescription(f.Number()));
    return f.Number();
  }
}

int RunUnprivileged(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child < 0) return 255;
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(255);
      }
    }
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

int OpenDescriptorCount() {
  int count = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') ++count;
  }
  ::closedir(d);
  return count - 1;  // the descriptor of the listing itself
}

void NativeTest::SetUp() {
  char tmpl[] = "/tmp/zk-native-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  fs_ = platform::CreateObject(platform::kFileSystemObjectName);
}

void NativeTest::TearDown() {
  // Give back every permission a test took away, so that the tree goes
  // also when the tests run unprivileged.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(dir_, ec);
}

void NativeTest::Put(const std::string& name, const std::string& bytes, int mode) const {
  const std::string path = P(name);
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::fchmod(fd, static_cast<mode_t>(mode)), 0);
  ASSERT_EQ(::close(fd), 0);
}

std::string NativeTest::Get(const std::string& name) const {
  const std::string path = P(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << "cannot read " << path;
  std::string bytes;
  if (fd < 0) return bytes;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, n);
  ::close(fd);
  return bytes;
}

void NativeTest::MakeFolder(const std::string& name) const {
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
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zk_test
