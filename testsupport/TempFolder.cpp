#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zk_test {

#ifdef _WIN32
// Windows: the same through std::filesystem, paths in UTF-8.
namespace {
std::filesystem::path FromUtf8(const std::string& s) {
  // Going through u8string makes the bytes count as UTF-8; a plain char string would be read in
  // the system's code page.
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}
std::string ToUtf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}
}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempFolder::TempFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  static unsigned counter = 0;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; !ec && attempt < 100; ++attempt) {
    fs::path candidate = base / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(++counter));
    // An existing folder gives false without an error, so the next counter value is tried; a real
    // error in ec ends the loop.
    if (fs::create_directory(candidate, ec) && !ec) {
      path_ = ToUtf8(candidate);
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder for " << prefix;
}

void TempFolder::Put(const std::string& name, const std::string& bytes, int mode) const {
  namespace fs = std::filesystem;
  const fs::path path = FromUtf8(P(name));
  std::error_code ec;
  // Windows refuses to delete a read-only file, so an earlier Put without 0200 must be undone
  // first.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove(path, ec);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.good()) << P(name);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << P(name);
  }
  if (!(mode & 0200)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
}

void TempFolder::Remove() {
  if (path_.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Read-only files go too.
  for (auto it = fs::recursive_directory_iterator(FromUtf8(path_), ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // The increment overwrites ec, so a failure here does not end the walk.
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove_all(FromUtf8(path_), ec);
  path_.clear();
}

#else

std::string ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << "cannot read " << path;
  std::string bytes;
  if (fd < 0) return bytes;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder " << tmpl;
    return;
  }
  path_ = name.data();
}

void TempFolder::Put(const std::string& name, const std::string& bytes, int mode) const {
  const std::string path = P(name);
  ::unlink(path.c_str());
  // The old file was unlinked first, so a read-only one does not block the open and a link is
  // replaced, not followed.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Set after writing, since the umask would trim a mode passed to open: 0666 under umask 022
  // would become 0644.
  ASSERT_EQ(::fchmod(fd, static_cast<mode_t>(mode)), 0);
  ASSERT_EQ(::close(fd), 0);
}

void TempFolder::Remove() {
  if (path_.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // The top folder comes first, because the iterator must be able to open it.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Permissions come back before the increment descends into the folder. is_directory follows
    // links, so the second test keeps a link's target unchanged.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
  // Makes a second call, such as the destructor's after an explicit Remove, do nothing.
  path_.clear();
}

#endif

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) {
      tree[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[rel] = "/";
    } else {
      tree[rel] = ReadFile(it->path().string());
    }
  }
  EXPECT_FALSE(ec) << folder << ": " << ec.message();
  return tree;
}

}  // namespace zk_test
