#include "platform/posix/NativeDrives.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Fd.h"
#include "platform/host/posix/Paths.h"
#include "platform/posix/MountTable.h"

namespace platform::posix {
namespace {

// The whole of a small file of the system (proc and sysfs files report no
// size); false when it cannot be opened.
bool ReadSystemFile(const std::string& path, std::string& text) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return false;
  text.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// What statfs or statvfs failing on a mount point means: the file system
// is mounted but does not answer (a FUSE server that went away, a stale
// NFS handle), or the mount point went away.
bool MeansNotReady(int errnum) noexcept {
  return errnum == ENOTCONN || errnum == ESTALE || errnum == EIO || errnum == ENODEV ||
         errnum == ENXIO || errnum == EHOSTDOWN || errnum == ETIMEDOUT;
}

struct Table {
  std::vector<MountEntry> entries;
  std::vector<std::size_t> visible;

  // The reachable entry mounted at `point`; null where there is none.
  const MountEntry* At(std::string_view point) const {
    for (const std::size_t i : visible) {
      if (entries[i].mountPoint == point) return &entries[i];
    }
    return nullptr;
  }
};

// Whether the process is still in the mount namespace it was in when the
// look was made: statmount(2) (Linux 6.8 and later) of a mount of that
// namespace, asked in the caller's namespace, finds it only there (a mount
// belongs to one namespace; a new one holds copies under new ids). About a
// quarter of a readlink() of /proc/self/ns/mnt, which is the way where the
// kernel has no statmount or no unique mount ids: the name of the
// namespace, compared.
class NamespaceLook {
 public:
  // Takes the namespace the process is in now.
  void Take() {
    viaMount_ = TakeMount();
    name_ = viaMount_ ? std::string() : Name();
  }
  // Whether the process is in the namespace of the last Take().
  bool Same() const { return viaMount_ ? MountVisible(rootMount_) : Name() == name_; }

 private:
#ifndef STATX_MNT_ID_UNIQUE
  static constexpr unsigned STATX_MNT_ID_UNIQUE = 0x4000;
#endif
#ifndef SYS_statmount
  static constexpr long SYS_statmount = 457;  // the same number on every architecture
#endif
  // The kernel's struct mnt_id_req (first version) and the head of struct
  // statmount, with room for what a newer kernel adds to it.
  struct MountIdRequest {
    std::uint32_t size = sizeof(MountIdRequest);
    std::uint32_t spare = 0;
    std::uint64_t mountId = 0;
    std::uint64_t param = 0;
  };
  struct alignas(8) MountStatus {
    char bytes[512];
  };
  static constexpr std::uint64_t kSuperblockBasics = 0x1;  // STATMOUNT_SB_BASIC

  static bool MountVisible(std::uint64_t id) {
    MountIdRequest request;
    request.mountId = id;
    request.param = kSuperblockBasics;
    MountStatus status;
    return ::syscall(SYS_statmount, &request, &status, sizeof status, 0) == 0;
  }
  // The unique id of the mount at "/", checked to be visible.
  bool TakeMount() {
    struct statx sx;
    if (::statx(AT_FDCWD, "/", 0, STATX_MNT_ID_UNIQUE, &sx) != 0 ||
        (sx.stx_mask & STATX_MNT_ID_UNIQUE) == 0) {
      return false;
    }
    rootMount_ = sx.stx_mnt_id;
    return MountVisible(rootMount_);
  }
  static std::string Name() {
    char link[64];
    const ssize_t n = ::readlink("/proc/self/ns/mnt", link, sizeof link);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
  }

  bool viaMount_ = false;
  std::uint64_t rootMount_ = 0;
  std::string name_;
};

// The mount table of the process's mount namespace, parsed again only when
// the kernel says it changed: /proc/self/mountinfo, held open, reports every
// mount and unmount since the last look as a priority event to poll(), and
// the namespace the descriptor shows is checked to be still the process's
// own (NamespaceLook), so every answer is the table as it is now.
class MountTableCache {
 public:
  std::shared_ptr<const Table> Current() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!fd_ || !namespace_.Same()) {
      // The namespace is taken before the table is opened: a change of it
      // in between is seen at the next look.
      namespace_.Take();
      UniqueFd fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
      if (!fd) RaiseErrno(errno, "open", "/proc/self/mountinfo");
      fd_ = std::move(fd);
      table_.reset();
    }
    if (table_ && !Changed()) return table_;
    table_.reset();
    if (::lseek(fd_.Get(), 0, SEEK_SET) != 0) RaiseErrno(errno, "lseek", "/proc/self/mountinfo");
    std::string text;
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, "read", "/proc/self/mountinfo");
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    auto table = std::make_shared<Table>();
    table->entries = ParseMountInfo(text);
    table->visible = VisibleMounts(table->entries);
    table_ = std::move(table);
    return table_;
  }

 private:
  // Whether a mount or unmount happened since the last look; a poll that
  // fails counts as a change.
  bool Changed() const {
    pollfd look{fd_.Get(), POLLPRI, 0};
    return ::poll(&look, 1, 0) != 0;
  }

  std::mutex mutex_;
  UniqueFd fd_;
  NamespaceLook namespace_;
  std::shared_ptr<const Table> table_;
};

// The block device below `entry`, as a device number; false for a mount
// without one. btrfs reports a device number of its own in mountinfo, so
// a source in /dev is asked too.
bool BlockDeviceOf(const MountEntry& entry, dev_t& device) {
  struct stat st;
  const std::string sys =
      "/sys/dev/block/" + std::to_string(entry.major) + ":" + std::to_string(entry.minor);
  if (entry.major != 0 && ::access(sys.c_str(), F_OK) == 0) {
    device = makedev(entry.major, entry.minor);
    return true;
  }
  if (entry.source.rfind("/dev/", 0) == 0 && ::stat(entry.source.c_str(), &st) == 0 &&
      S_ISBLK(st.st_mode)) {
    device = st.st_rdev;
    return true;
  }
  return false;
}

// The removable flag of a disk, or of the disk a partition is part of.
Medium MediumOf(dev_t device) {
  const std::string sys =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string flag;
  if (!ReadSystemFile(sys + "/removable", flag) && !ReadSystemFile(sys + "/../removable", flag)) {
    return Medium::kFixed;
  }
  return flag.rfind('1', 0) == 0 ? Medium::kRemovable : Medium::kFixed;
}

// The label udev knows for `device`: the name of its link in
// /dev/disk/by-label; "" where it has none.
std::string LabelOf(dev_t device) {
  const char* const folder = "/dev/disk/by-label";
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) return {};
  std::string label;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) &&
        st.st_rdev == device) {
      label = UnescapeUdevLabel(entry->d_name);
      break;
    }
  }
  ::closedir(dir);
  return label;
}

class NativeDrives final : public core::DrivePrimitives {
 public:
  std::shared_ptr<const Table> ReadTable() { return tables_.Current(); }

  std::vector<std::string> ListDrives() override {
    const std::shared_ptr<const Table> table = ReadTable();
    std::vector<std::string> keys;
    for (const std::size_t i : table->visible) {
      if (!IsPseudoFileSystem(table->entries[i].type)) keys.push_back(table->entries[i].mountPoint);
    }
    return keys;
  }

  std::int32_t FindDrive(std::string_view driveName, std::string& key) override {
    if (driveName.empty()) return err::kInvalidCall;
    NormalPath p;
    if (const std::int32_t failure = TryNormalise(driveName, p)) {
      if (failure == err::kOutOfMemory) Raise(failure);
      return err::kInvalidCall;
    }
    if (ReadTable()->At(p.full) == nullptr) return err::kDeviceUnavailable;
    key = std::move(p.full);
    return 0;
  }

  bool Describe(const std::string& key, unsigned wanted, core::DriveFacts& facts) override {
    const std::shared_ptr<const Table> table = ReadTable();
    const MountEntry* entry = table->At(key);
    if (entry == nullptr) return false;
    facts = core::DriveFacts{};
    facts.root = key;
    dev_t device = 0;
    const bool block = (wanted & (core::drivefact::kType | core::drivefact::kVolumeName)) != 0 &&
                       BlockDeviceOf(*entry, device);
    if (wanted & core::drivefact::kType) {
      facts.type = DriveTypeOf(entry->type, block ? MediumOf(device) : Medium::kNone);
    }
    if (IsNetworkFileSystem(entry->type)) facts.shareName = entry->source;
    facts.fileSystem = entry->type;
    if (!(wanted & (core::drivefact::kMedium | core::drivefact::kVolumeName))) return true;
    struct statfs st;
    if (::statfs(key.c_str(), &st) != 0) {
      if (MeansMissing(errno)) return false;
      if (!MeansNotReady(errno)) RaiseErrno(errno, "statfs", key, Missing::kFolder);
      facts.ready = false;
      return true;
    }
    int halves[2];
    static_assert(sizeof halves == sizeof st.f_fsid);
    std::memcpy(halves, &st.f_fsid, sizeof halves);
    facts.serial = static_cast<std::int32_t>(static_cast<std::uint32_t>(halves[0]) ^
                                             static_cast<std::uint32_t>(halves[1]));
    if (block && (wanted & core::drivefact::kVolumeName)) facts.volumeName = LabelOf(device);
    return true;
  }

  core::DriveSpace SpaceOf(const std::string& key) override {
    if (ReadTable()->At(key) == nullptr) Raise(err::kDeviceUnavailable);
    struct statvfs st;
    if (::statvfs(key.c_str(), &st) != 0) {
      const int e = errno;
      if (MeansMissing(e)) Raise(err::kDeviceUnavailable, Cause(e, "statvfs", key));
      if (MeansNotReady(e)) Raise(err::kDiskNotReady, Cause(e, "statvfs", key));
      RaiseErrno(e, "statvfs", key, Missing::kFolder);
    }
    const unsigned long unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
    core::DriveSpace space;
    if (__builtin_mul_overflow(st.f_bavail, unit, &space.available) ||
        __builtin_mul_overflow(st.f_bfree, unit, &space.free) ||
        __builtin_mul_overflow(st.f_blocks, unit, &space.total)) {
      Raise(err::kOverflow);
    }
    return space;
  }

  std::string DriveOf(const std::string& full) override {
    const std::shared_ptr<const Table> table = ReadTable();
    struct stat st;
    // A path that cannot be looked at is placed by its text alone.
    std::uint32_t devMajor = ~0u;
    std::uint32_t devMinor = ~0u;
    if (::stat(full.c_str(), &st) == 0) {
      devMajor = major(st.st_dev);
      devMinor = minor(st.st_dev);
    }
    const std::ptrdiff_t holder =
        HolderOf(table->entries, table->visible, full, devMajor, devMinor);
    if (holder < 0) Raise(err::kDeviceUnavailable);
    return table->entries[static_cast<std::size_t>(holder)].mountPoint;
  }

 private:
  MountTableCache tables_;
};

}  // namespace

std::unique_ptr<core::DrivePrimitives> MakeNativeDrives() {
  return std::make_unique<NativeDrives>();
}

}  // namespace platform::posix
