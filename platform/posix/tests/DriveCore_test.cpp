// The component's drives over scripted drive primitives: what the core
// decides from their answers (68 for a drive that went away, 71 for what
// needs an absent medium, the collection's snapshot and its names), with
// no system below.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/Component.h"
#include "platform/core/Drives.h"
#include "testsupport/Failures.h"

namespace zk_test {
namespace {

namespace core = platform::core;
using platform::Raise;
namespace err = platform::err;

// Drives named by one letter; `facts` is what the system says now. Every
// other primitive fails with 5: the drives need none of them but the
// status of a root folder.
class ScriptedPrimitives : public core::Primitives, public core::DrivePrimitives {
 public:
  std::map<std::string, core::DriveFacts> facts;  // by key ("C:")
  core::DriveSpace space;
  int spaceReads = 0;

  platform::PathSyntax Syntax() const noexcept override { return platform::PathSyntax::Windows; }
  std::int32_t Locate(std::string_view text, core::Location& out) noexcept override {
    out.full = std::string(text);
    return 0;
  }
  std::string ParentOf(const std::string& full) override { return full; }
  bool IsRoot(const std::string&) noexcept override { return true; }
  core::EntryKind Probe(const std::string&) override { return core::EntryKind::kFolder; }
  bool StatusOf(const std::string&, core::Status& status) override {
    status.kind = core::EntryKind::kFolder;
    return true;
  }
  [[noreturn]] void RaiseMissing(const std::string&, core::EntryKind) override { Raise(76); }
  std::string StoredName(const std::string&) override { return ""; }
  std::string ShortPathOf(const std::string& full) override { return full; }
  void PumpEvents() override {}
  using Handle = std::unique_ptr<core::FolderHandle>;
  using Folder = core::FolderHandle;
  using Name = const std::string&;
  Handle Open(Name, core::Access) override { Raise(5); }
  Handle OpenChild(Folder&, Name, core::Follow) override { Raise(5); }
  Handle Parent(Folder&) override { Raise(5); }
  core::FolderIdentity Identity(Folder&) override { Raise(5); }
  bool MountRoot(Folder&) override { Raise(5); }
  bool MayEmpty(Folder&) override { Raise(5); }
  std::vector<std::string> List(Folder&, core::EntryKind, std::string_view, core::Follow) override {
    Raise(5);
  }
  void Read(Folder&, std::vector<core::Entry>&) override { Raise(5); }
  core::EntryKind KindOf(Folder&, Name, core::Follow) override { Raise(5); }
  bool ReadOnly(Folder&, Name) override { Raise(5); }
  bool Stamp(Folder&, Name, core::FileStamp&) override { Raise(5); }
  bool FileSize(Folder&, Name, std::int64_t&) override { Raise(5); }
  std::string FreshName(Folder&) override { Raise(5); }
  bool Remove(Folder&, Name, bool) override { Raise(5); }
  void RemoveFolder(Folder&, Name) override { Raise(5); }
  void MakeChild(Folder&, Name, bool) override { Raise(5); }
  std::int32_t TryMakeFolder(Name, core::MadeFolders&) noexcept override { return 5; }
  void FinishFolder(Folder&, Folder&, bool) override { Raise(5); }
  core::CopyOutcome CopyFile(Folder&, Name, Folder&, Name, const core::CopyRules&,
                             core::CopiedFile&) override {
    Raise(5);
  }
  bool CopyLink(Folder&, Name, Folder&, Name, bool, bool, core::FileStamp&) override { Raise(5); }
  bool Link(Folder&, Name, const core::FileStamp&, Folder&, Name, bool) override { Raise(5); }
  bool Move(Folder&, Name, Folder&, Name, bool) override { Raise(5); }
  std::unique_ptr<core::ByteChannel> OpenFile(Name, std::int32_t, bool) override { Raise(5); }

  core::DrivePrimitives* Drives() override { return this; }
  std::vector<std::string> ListDrives() override {
    std::vector<std::string> keys;
    for (const auto& [key, f] : facts) keys.push_back(key);
    return keys;
  }
  std::int32_t FindDrive(std::string_view driveName, std::string& key) override {
    if (driveName.size() != 1 && !(driveName.size() == 2 && driveName[1] == ':'))
      return err::kInvalidCall;
    key = std::string(1, driveName[0]) + ":";
    return facts.count(key) ? 0 : err::kDeviceUnavailable;
  }
  bool Describe(const std::string& key, unsigned, core::DriveFacts& out) override {
    const auto it = facts.find(key);
    if (it == facts.end()) return false;
    out = it->second;
    return true;
  }
  core::DriveSpace SpaceOf(const std::string& key) override {
    ++spaceReads;
    if (!facts.count(key)) Raise(err::kDeviceUnavailable);
    if (!facts[key].ready) Raise(err::kDiskNotReady);
    return space;
  }
  std::string DriveOf(const std::string&) override { return "C:"; }
};

core::DriveFacts Lettered(const char* letter, bool ready) {
  core::DriveFacts f;
  f.letter = letter;
  f.root = std::string(letter) + ":\\";
  f.type = platform::drivetype::kCDRom;
  f.ready = ready;
  f.fileSystem = "CDFS";
  f.serial = -2;
  f.volumeName = "DISC";
  return f;
}

struct CoreDrives : ::testing::Test {
  std::shared_ptr<ScriptedPrimitives> system = std::make_shared<ScriptedPrimitives>();
  platform::Ref<platform::FileSystem> fs = core::MakeComponent(system);
};

// Every member of a drive, and what it gives or fails with.
struct Member {
  const char* name;
  bool needsMedium;
  std::function<void(platform::Drive&)> read;
};
const Member kMembers[] = {
    {"AvailableSpace", true, [](platform::Drive& d) { d.AvailableSpace(); }},
    {"FreeSpace", true, [](platform::Drive& d) { d.FreeSpace(); }},
    {"TotalSize", true, [](platform::Drive& d) { d.TotalSize(); }},
    {"DriveLetter", false, [](platform::Drive& d) { d.DriveLetter(); }},
    {"DriveType", false, [](platform::Drive& d) { d.DriveType(); }},
    {"FileSystem", true, [](platform::Drive& d) { d.FileSystem(); }},
    {"IsReady", false, [](platform::Drive& d) { d.IsReady(); }},
    {"Path", false, [](platform::Drive& d) { d.Path(); }},
    {"RootFolder", true, [](platform::Drive& d) { d.RootFolder(); }},
    {"SerialNumber", true, [](platform::Drive& d) { d.SerialNumber(); }},
    {"ShareName", false, [](platform::Drive& d) { d.ShareName(); }},
    {"VolumeName", true, [](platform::Drive& d) { d.VolumeName(); }},
};

TEST_F(CoreDrives, ADriveWithoutItsMediumAnswersWhatNeedsNone) {
  system->facts["D:"] = Lettered("D", false);
  const platform::Ref<platform::Drive> drive = fs->GetDrive("D");
  EXPECT_FALSE(drive->IsReady());
  EXPECT_EQ(drive->Path(), "D:");
  for (const Member& m : kMembers) {
    EXPECT_EQ(FailureOf([&] { m.read(*drive); }), m.needsMedium ? err::kDiskNotReady : 0) << m.name;
  }
  // The medium is put in: the same object answers.
  system->facts["D:"].ready = true;
  system->space = {1, 2, 3};
  for (const Member& m : kMembers) EXPECT_EQ(FailureOf([&] { m.read(*drive); }), 0) << m.name;
  EXPECT_EQ(drive->SerialNumber(), -2);
  EXPECT_EQ(drive->VolumeName(), "DISC");
  EXPECT_EQ(drive->RootFolder()->Path(), "D:\\");
  EXPECT_EQ(drive->TotalSize(), 3);
}

TEST_F(CoreDrives, ADriveThatWentAwayFailsWith68) {
  system->facts["E:"] = Lettered("E", true);
  const platform::Ref<platform::Drive> drive = fs->GetDrive("E:");
  system->facts.erase("E:");
  for (const Member& m : kMembers) {
    EXPECT_EQ(FailureOf([&] { m.read(*drive); }), err::kDeviceUnavailable) << m.name;
  }
  EXPECT_FALSE(fs->DriveExists("E"));
}

TEST_F(CoreDrives, TheCollectionIsASnapshotReadByIndexAndByName) {
  system->facts["C:"] = Lettered("C", true);
  system->facts["D:"] = Lettered("D", true);
  const platform::Ref<platform::DriveCollection> drives = fs->Drives();
  system->facts["F:"] = Lettered("F", true);  // after the snapshot
  ASSERT_EQ(drives->Count(), 2);
  EXPECT_EQ(drives->Item(1)->Path(), "D:");
  EXPECT_EQ(drives->Item("D")->Path(), "D:");
  EXPECT_EQ(FailureOf([&] { drives->Item("F:"); }), err::kDeviceUnavailable) << "not in it";
  EXPECT_EQ(FailureOf([&] { drives->Item("G:"); }), err::kDeviceUnavailable);
  EXPECT_EQ(FailureOf([&] { drives->Item("no drive"); }), err::kInvalidCall);
  EXPECT_EQ(FailureOf([&] { drives->Item(2); }), err::kInvalidCall);
  EXPECT_EQ(system->spaceReads, 0) << "listing reads no space";
}

TEST_F(CoreDrives, DriveExistsAnswersForWhatGetDriveFailsWith) {
  system->facts["C:"] = Lettered("C", true);
  struct Case {
    const char* driveName;
    int failure;
  } cases[] = {{"C", 0},
               {"C:", 0},
               {"Q:", err::kDeviceUnavailable},
               {"", err::kInvalidCall},
               {"C:\\x", err::kInvalidCall}};
  for (const Case& c : cases) {
    EXPECT_EQ(fs->DriveExists(c.driveName), c.failure == 0) << c.driveName;
    EXPECT_EQ(FailureOf([&] { fs->GetDrive(c.driveName); }), c.failure) << c.driveName;
  }
}

TEST(CoreDrivesOfNone, PrimitivesWithoutDrivesFailWith5) {
  struct NoDrives final : ScriptedPrimitives {
    core::DrivePrimitives* Drives() override { return nullptr; }
  };
  const platform::Ref<platform::FileSystem> fs = core::MakeComponent(std::make_shared<NoDrives>());
  EXPECT_EQ(FailureOf([&] { fs->DriveExists("C"); }), err::kInvalidCall);
  EXPECT_EQ(FailureOf([&] { fs->GetDrive("C"); }), err::kInvalidCall);
  EXPECT_EQ(FailureOf([&] { fs->Drives(); }), err::kInvalidCall);
  EXPECT_EQ(FailureOf([&] { fs->GetFolder("C:\\")->Drive(); }), err::kInvalidCall);
}

}  // namespace
}  // namespace zk_test
