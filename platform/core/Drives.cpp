#include "platform/core/Drives.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/core/Component.h"

namespace platform::core {
namespace {

std::string FindOrRaise(DrivePrimitives& drives, const std::string& driveName) {
  std::string key;
  if (const std::int32_t failure = drives.FindDrive(driveName, key)) Raise(failure);
  return key;
}

class BoundDrive final : public Drive {
 public:
  BoundDrive(DriveSystem system, std::string key)
      : system_(std::move(system)), key_(std::move(key)) {}

  std::int64_t AvailableSpace() override { return Space().available; }
  std::int64_t FreeSpace() override { return Space().free; }
  std::int64_t TotalSize() override { return Space().total; }
  std::string DriveLetter() override { return Facts(0).letter; }
  std::int32_t DriveType() override { return Facts(drivefact::kType).type; }
  std::string FileSystem() override { return Medium(0).fileSystem; }
  // Goes through Facts rather than Medium, so an absent medium gives false instead of raising.
  bool IsReady() override { return Facts(drivefact::kMedium).ready; }
  std::string Path() override {
    // The facts are dropped; the call is there to raise when the drive is gone, since key_ alone
    // would still answer.
    Facts(0);
    return key_;
  }
  Ref<Folder> RootFolder() override { return system_.folderAt(Medium(0).root); }
  std::int32_t SerialNumber() override { return Medium(0).serial; }
  std::string ShareName() override { return Facts(drivefact::kShare).shareName; }
  std::string VolumeName() override { return Medium(drivefact::kVolumeName).volumeName; }

 private:
  DrivePrimitives& Drives() const { return *system_.drives; }
  DriveFacts Facts(unsigned wanted) const {
    DriveFacts facts;
    if (!Drives().Describe(key_, wanted, facts)) Raise(err::kDeviceUnavailable);
    return facts;
  }
  // The facts that need the drive's medium, with those `wanted` besides.
  DriveFacts Medium(unsigned wanted) const {
    // kMedium is always added because `ready` is judged from it; VolumeName thus asks for 4 | 8 =
    // 12.
    DriveFacts facts = Facts(drivefact::kMedium | wanted);
    if (!facts.ready) Raise(err::kDiskNotReady);
    return facts;
  }
  DriveSpace Space() const { return Drives().SpaceOf(key_); }

  DriveSystem system_;
  std::string key_;
};

// The keys are fixed at construction, but the drives handed out read live, so an item may raise
// once its drive has gone.
class DriveSnapshot final : public DriveCollection {
 public:
  DriveSnapshot(DriveSystem system, std::vector<std::string> keys)
      : system_(std::move(system)), keys_(std::move(keys)) {}

  std::int32_t Count() override { return static_cast<std::int32_t>(keys_.size()); }
  Ref<Drive> Item(std::int32_t index) override {
    // Indexes start at 0: with three keys, 0 to 2 pass while -1 and 3 raise. The sign is tested
    // before the cast, which would turn -1 into a huge value.
    if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) Raise(err::kInvalidCall);
    return MakeDrive(system_, keys_[static_cast<std::size_t>(index)]);
  }
  Ref<Drive> Item(const std::string& name) override {
    std::string key = FindOrRaise(*system_.drives, name);
    // A drive that appeared after the snapshot resolves by name but is still refused, so both Item
    // forms reach the same set.
    if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) {
      Raise(err::kDeviceUnavailable);
    }
    return MakeDrive(system_, std::move(key));
  }

 private:
  DriveSystem system_;
  std::vector<std::string> keys_;
};

}  // namespace

DriveSystem DrivesOf(std::shared_ptr<Primitives> primitives) {
  DrivePrimitives* drives = primitives->Drives();
  if (drives == nullptr) Raise(err::kInvalidCall);
  DriveSystem system;
  // The drive primitives live as long as the primitives that own them.
  system.drives = std::shared_ptr<DrivePrimitives>(primitives, drives);
  system.folderAt = [primitives](const std::string& root) { return BindFolder(primitives, root); };
  return system;
}

bool DriveExists(const DriveSystem& system, const std::string& driveName) {
  std::string key;
  return system.drives->FindDrive(driveName, key) == 0;
}

Ref<Drive> GetDrive(const DriveSystem& system, const std::string& driveName) {
  return MakeDrive(system, FindOrRaise(*system.drives, driveName));
}

Ref<DriveCollection> ListDrives(const DriveSystem& system) {
  return std::make_shared<DriveSnapshot>(system, system.drives->ListDrives());
}

Ref<Drive> DriveOf(const DriveSystem& system, const std::string& full) {
  return MakeDrive(system, system.drives->DriveOf(full));
}

// Does not check the key; a drive that is gone shows only at the first read.
Ref<Drive> MakeDrive(const DriveSystem& system, std::string key) {
  return std::make_shared<BoundDrive>(system, std::move(key));
}

}  // namespace platform::core
