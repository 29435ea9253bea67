/// \file
/// A small file system of the test's own, to fill up: writes on it fail with
/// ENOSPC as on any full disk, without a device (the component refuses
/// devices such as /dev/full).
#pragma once

#include <cstddef>
#include <string>

namespace zk_test {

/// A tmpfs of `bytes` mounted at a new folder /tmp/zk-disk-XXXXXX, in a mount
/// namespace of this process's own (entered on first use), so that nothing
/// is left mounted when the process ends, however it ends. Needs the
/// privilege to mount, and a process that has not started threads yet;
/// Made() is false otherwise, and Why() tells what failed (for GTEST_SKIP).
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes = 64 * 1024);
  /// The same, mounted on the existing folder `at` (left in place after).
  SmallDisk(std::size_t bytes, std::string at);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Made() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }
  /// The path of `name` on the disk.
  std::string P(const std::string& name) const { return path_ + "/" + name; }

 private:
  void Mount(std::size_t bytes);

  std::string path_;
  std::string why_;
  bool mounted_ = false;
  bool ours_ = true;  // the folder was made here, and goes with the object
};

/// Enters a mount namespace of this process's own, once (as SmallDisk
/// does); "" where that worked, else what failed.
std::string OwnMountNamespace();

/// The folder `from` bound at the existing folder `at` (mount --bind) in
/// the process's own mount namespace, unmounted with the object. Made() and
/// Why() as for SmallDisk.
class BindMount {
 public:
  BindMount(const std::string& from, std::string at);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool Made() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string at_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace zk_test
