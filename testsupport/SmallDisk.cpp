#include "testsupport/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zk_test {

std::string OwnMountNamespace() {
  static const std::string why = []() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // Mounts made from here on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    }
    return {};
  }();
  return why;
}

SmallDisk::SmallDisk(std::size_t bytes) {
  why_ = OwnMountNamespace();
  if (!why_.empty()) return;
  char tmpl[] = "/tmp/zk-disk-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  path_ = tmpl;
  Mount(bytes);
}

SmallDisk::SmallDisk(std::size_t bytes, std::string at) : path_(std::move(at)), ours_(false) {
  why_ = OwnMountNamespace();
  if (why_.empty()) Mount(bytes);
}

void SmallDisk::Mount(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("zk-disk", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("mount tmpfs: ") + std::strerror(errno);
    if (ours_) ::rmdir(path_.c_str());
    path_.clear();
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (ours_ && !path_.empty()) ::rmdir(path_.c_str());
}

BindMount::BindMount(const std::string& from, std::string at) : at_(std::move(at)) {
  why_ = OwnMountNamespace();
  if (!why_.empty()) return;
  if (::mount(from.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_ = std::string("mount --bind: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

BindMount::~BindMount() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

}  // namespace zk_test
