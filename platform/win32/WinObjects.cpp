/*
 * Implements file and folder objects that store only a path and an expected kind, never cached
 * attributes. Nearly every member first calls Current(), which queries the system and raises when
 * the path no longer names that kind of entry; only then does the member do its own work. Folder
 * listings are the exception: they copy the names once, and make an object for an entry when it is
 * asked for. The factories at the end let folders, collections and drives create one another's
 * objects.
 */
#include "platform/win32/WinObjects.h"

#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/win32/WinDrives.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinPaths.h"
#include "platform/win32/WinText.h"

namespace platform::win32 {
namespace {

// What file and folder objects share: the path, and a status read anew
// that must be of the object's kind.
class Bound {
 protected:
  Bound(std::wstring full, Kind kind, std::int32_t gone)
      : full_(std::move(full)), kind_(kind), gone_(gone) {}

  // Missing and wrong kind raise the same number: a folder now standing at a file's path gives 53,
  // as if the file were gone.
  Status Current() const {
    Status s;
    if (!StatusOf(full_, s) || s.kind != kind_) Raise(gone_);
    return s;
  }
  std::string NameOf() const {
    // Called for its check alone; the status is dropped.
    Current();
    return Utf8(StoredName(full_));
  }
  std::string PathOf() const {
    Current();
    return Utf8(full_);
  }
  std::string ShortPathText() const {
    Current();
    return Utf8(ShortPathOf(full_));
  }
  std::string ShortNameText() const {
    Current();
    if (IsRoot(full_)) return {};
    // The short name is the end of the short path: C:\PROGRA~1\A.TXT gives A.TXT.
    return Utf8(LastComponent(ShortPathOf(full_)));
  }

  Ref<platform::Drive> DriveOfIt() const {
    Current();
    return core::DriveOf(Drives(), Utf8(full_));
  }

  // Fixed for the object's life, so after a rename the object still looks at the old path.
  const std::wstring full_;

 private:
  const Kind kind_;
  const std::int32_t gone_;
};

class WinFile final : public File, private Bound {
 public:
  explicit WinFile(std::wstring full) : Bound(std::move(full), Kind::kFile, err::kFileNotFound) {}

  std::string Name() override { return NameOf(); }
  std::string Path() override { return PathOf(); }
  std::string ShortName() override { return ShortNameText(); }
  std::string ShortPath() override { return ShortPathText(); }
  DateTime DateCreated() override { return Current().created; }
  DateTime DateLastModified() override { return Current().modified; }
  std::int64_t Size() override { return Current().size; }
  Ref<platform::Drive> Drive() override { return DriveOfIt(); }
  void Delete(bool force) override {
    // Checked first, so a path that has become a folder raises 53 before DeleteOne sees it.
    Current();
    DeleteOne(full_, force);
  }
};

// A snapshot of names: Count and the order stay the same while the folder changes. An entry
// deleted since still yields an object, which raises on first use.
template <class T>
class WinCollection final : public Collection<T> {
 public:
  WinCollection(std::wstring folder, std::vector<std::wstring> names)
      : folder_(std::move(folder)), names_(std::move(names)) {}
  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }
  Ref<T> Item(std::int32_t index) override {
    // Indexes start at 0: with three names, 0 to 2 are valid. The sign is tested first because a
    // negative index would turn into a huge size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) Raise(err::kInvalidCall);
    if constexpr (std::is_same_v<T, File>) {
      return MakeFile(Join(folder_, names_[static_cast<std::size_t>(index)]));
    } else {
      return MakeFolder(Join(folder_, names_[static_cast<std::size_t>(index)]));
    }
  }

 private:
  std::wstring folder_;
  std::vector<std::wstring> names_;
};

class WinFolder final : public Folder, private Bound {
 public:
  explicit WinFolder(std::wstring full)
      : Bound(std::move(full), Kind::kFolder, err::kPathNotFound) {}

  std::string Name() override { return NameOf(); }
  std::string Path() override { return PathOf(); }
  std::string ShortName() override { return ShortNameText(); }
  std::string ShortPath() override { return ShortPathText(); }
  DateTime DateCreated() override { return Current().created; }
  DateTime DateLastModified() override { return Current().modified; }
  std::int64_t Size() override {
    Current();
    return TreeSize(full_);
  }
  Ref<FileCollection> Files() override { return Listing<File>(Kind::kFile); }
  Ref<FolderCollection> SubFolders() override { return Listing<Folder>(Kind::kFolder); }
  Ref<platform::Drive> Drive() override { return DriveOfIt(); }
  Ref<Folder> ParentFolder() override {
    Current();
    // A root has no parent, so callers must expect null here.
    if (IsRoot(full_)) return nullptr;
    return MakeFolder(ParentOf(full_));
  }
  bool IsRootFolder() override {
    Current();
    return IsRoot(full_);
  }

 private:
  template <class T>
  Ref<Collection<T>> Listing(Kind kind) {
    Current();
    // ListFolder needs the folder held by its caller. The hold ends on return, so the collection
    // does not keep the folder locked.
    FolderHold hold(full_);
    return std::make_shared<WinCollection<T>>(full_, ListFolder(full_, kind));
  }
};

}  // namespace

// Neither factory touches the disk; a missing path shows only when a member is called.
Ref<File> MakeFile(std::wstring full) { return std::make_shared<WinFile>(std::move(full)); }
Ref<Folder> MakeFolder(std::wstring full) { return std::make_shared<WinFolder>(std::move(full)); }

const core::DriveSystem& Drives() {
  // Built on the first call and shared by all later ones, so the returned reference stays valid.
  static const core::DriveSystem drives{
      std::shared_ptr<core::DrivePrimitives>(MakeWinDrives()),
      [](const std::string& root) { return MakeFolder(Wide(root)); }};
  return drives;
}

}  // namespace platform::win32
