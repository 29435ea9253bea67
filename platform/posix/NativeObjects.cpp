#include "platform/posix/NativeObjects.h"

#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/Paths.h"

namespace platform::posix {
namespace {

// What a file and a folder have in common: each is bound to its absolute,
// normalised path and asks the file system anew on every read; a read
// after the entry went away, or became the other kind, fails with `missing`.
template <class Interface, Kind kind, std::int32_t missing>
class PathBound : public Interface {
 public:
  explicit PathBound(std::string abs) : abs_(std::move(abs)) {}

  std::string Name() override {
    Require();
    return std::string(LastComponent(abs_));  // "" for the root folder
  }
  std::string Path() override {
    Require();
    return abs_;
  }
  std::string ShortName() override { return Name(); }
  std::string ShortPath() override { return Path(); }
  DateTime DateCreated() override { return Require().created; }
  DateTime DateLastModified() override { return Require().modified; }

 protected:
  Status Require() const {
    Status status;
    if (!StatusOf(abs_, status) || status.kind != kind) Raise(missing);
    return status;
  }

  std::string abs_;
};

class NativeFile final : public PathBound<File, Kind::kFile, err::kFileNotFound> {
 public:
  using PathBound::PathBound;

  std::int64_t Size() override { return Require().size; }
  void Delete(bool force) override {
    Require();
    DeleteOne(abs_, force);
  }
};

// A snapshot of some entries of one folder; each item is made when asked for.
template <class T>
class NativeCollection final : public Collection<T> {
 public:
  using Maker = Ref<T> (*)(std::string);
  NativeCollection(std::string folder, std::vector<std::string> names, Maker make)
      : folder_(std::move(folder)), names_(std::move(names)), make_(make) {}

  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }
  Ref<T> Item(std::int32_t index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) Raise(err::kInvalidCall);
    return make_(Join(folder_, names_[static_cast<std::size_t>(index)]));
  }

 private:
  std::string folder_;
  std::vector<std::string> names_;
  Maker make_;
};

class NativeFolder final : public PathBound<Folder, Kind::kFolder, err::kPathNotFound> {
 public:
  using PathBound::PathBound;

  std::int64_t Size() override { return TreeSize(abs_); }
  Ref<FileCollection> Files() override {
    return std::make_shared<NativeCollection<File>>(abs_, ListFolder(abs_, Kind::kFile), &MakeFile);
  }
  Ref<FolderCollection> SubFolders() override {
    return std::make_shared<NativeCollection<Folder>>(abs_, ListFolder(abs_, Kind::kFolder),
                                                      &MakeFolder);
  }
  Ref<Folder> ParentFolder() override {
    Require();
    if (IsRoot()) return nullptr;
    return MakeFolder(ParentOf(abs_));
  }
  bool IsRootFolder() override {
    Require();
    return IsRoot();
  }

 private:
  bool IsRoot() const noexcept { return abs_ == "/"; }
};

}  // namespace

Ref<File> MakeFile(std::string abs) { return std::make_shared<NativeFile>(std::move(abs)); }

Ref<Folder> MakeFolder(std::string abs) { return std::make_shared<NativeFolder>(std::move(abs)); }

}  // namespace platform::posix
