#include "testsupport/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zk_test {
namespace {

// Enters a mount namespace of the process's own, once; "" on success, else
// what failed.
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

}  // namespace

SmallDisk::SmallDisk(std::size_t bytes) {
  why_ = OwnMountNamespace();
  if (!why_.empty()) return;
  char tmpl[] = "/tmp/zk-disk-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  path_ = tmpl;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("zk-disk", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("mount tmpfs: ") + std::strerror(errno);
    ::rmdir(path_.c_str());
    path_.clear();
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) ::rmdir(path_.c_str());
}

}  // namespace zk_test
