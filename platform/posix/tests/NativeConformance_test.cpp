// The native component against the conformance suite, in a fresh temporary
// folder of each test.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/registry/ObjectFactory.h"
#include "testsupport/Conformance.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempFolder.h"

namespace zk_test {
namespace {

class TempScratch final : public Scratch {
 public:
  std::string Root() const override { return tmp_.Path(); }
  void SetReadOnly(const std::string& path, bool readOnly) override {
    ASSERT_EQ(::chmod(path.c_str(), readOnly ? 0444 : 0644), 0) << path;
  }
  void SetSize(const std::string& path, std::int64_t bytes) override {
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes)), 0) << path;
  }
  std::string DevicePath() const override { return "/dev/null"; }
  void MakeLink(const std::string& link, const std::string& target, bool) override {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
  }
  // A small tmpfs, in the test process's own mount namespace (root only).
  std::string MountOther(const std::string& folder) override {
    if (::geteuid() != 0) return "mounting needs root";
    auto disk = std::make_unique<SmallDisk>(1 << 20, folder);
    if (!disk->Made()) return disk->Why();
    disks_.push_back(std::move(disk));
    return "";
  }

 private:
  TempFolder tmp_{"zk-conform"};
  std::vector<std::unique_ptr<SmallDisk>> disks_;  // unmounted before tmp_ goes
};

Setup Posix() {
  return {"Posix", [] { return platform::CreateObject(platform::kFileSystemObjectName); },
          [](const platform::Ref<platform::FileSystem>&) -> std::unique_ptr<Scratch> {
            return std::make_unique<TempScratch>();
          },
          [] {
            Traits traits;
            traits.trees = true;
            return traits;
          }()};
}

INSTANTIATE_TEST_SUITE_P(Posix, ComponentConformance, ::testing::Values(Posix()), SetupName);
INSTANTIATE_TEST_SUITE_P(Posix, TreeConformance,
                         ::testing::Values(WithTreeWorkers(Posix(), 1),
                                           WithTreeWorkers(Posix(), 4)),
                         SetupName);

}  // namespace
}  // namespace zk_test
