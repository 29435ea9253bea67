#include "platform/core/Component.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/Attributes.h"
#include "platform/core/BufferedTextStream.h"
#include "platform/core/Drives.h"
#include "platform/core/PathText.h"
#include "platform/core/Trees.h"

namespace platform::core {
namespace {

// The files that CopyFile, MoveFile and DeleteFile work on: one named file,
// or every file of one folder that the wildcard of the last component
// matches, in the component's order. The folder is opened once; every name
// is reached through it.
struct Sources {
  std::unique_ptr<FolderHandle> folder;
  std::vector<std::string> names;
  bool wildcard = false;
};

// What the streams of `primitives` call during long work: their
// PumpEvents. The stream may outlive the component that made it, so it
// shares the primitives.
Pump PumpOf(const std::shared_ptr<Primitives>& primitives) {
  return [primitives] { primitives->PumpEvents(); };
}

Location LocateOrRaise(Primitives& system, const std::string& text) {
  Location location;
  if (const std::int32_t failure = system.Locate(text, location)) Raise(failure);
  return location;
}

// `removal`: the matches of a wildcard in the order the system removes
// them fastest (ListForRemoval), for DeleteFile.
Sources ResolveSources(Primitives& system, const std::string& text, bool removal = false) {
  if (text.empty()) Raise(err::kFileNotFound);
  const Location path = LocateOrRaise(system, text);
  std::string name = LastComponent(system.Syntax(), path.full);
  Sources sources;
  sources.wildcard = !path.folderOnly && HasWildcard(name);
  sources.folder =
      system.Open(system.ParentOf(path.full), sources.wildcard ? Access::kList : Access::kEntries);
  if (path.folderOnly || name.empty()) Raise(err::kFileNotFound);  // names a folder only
  if (sources.wildcard) {
    sources.names = removal ? system.ListForRemoval(*sources.folder, name)
                            : system.List(*sources.folder, EntryKind::kFile, name, Follow::kLinks);
    if (sources.names.empty()) Raise(err::kFileNotFound);
    return sources;
  }
  // Checked here, before the destination is looked at, and again by the
  // operation itself.
  if (system.KindOf(*sources.folder, name, Follow::kLinks) != EntryKind::kFile) {
    Raise(err::kFileNotFound);
  }
  sources.names.push_back(std::move(name));
  return sources;
}

// Where CopyFile and MoveFile put the file `name`: into the destination
// when it is a folder (it must be one when it is written as a folder or the
// source has a wildcard), else at the destination itself. Either folder is
// opened once, here.
class Destination {
 public:
  Destination(Primitives& system, const std::string& text, bool mustBeFolder) {
    if (text.empty()) Raise(err::kBadFileName);
    const Location path = LocateOrRaise(system, text);
    if (system.IsRoot(path.full)) {
      folder_ = system.Open(path.full, Access::kEntries);
      return;
    }
    // The folder that holds the destination is opened once; the
    // destination's name is then looked up in it, once.
    std::unique_ptr<FolderHandle> holder =
        system.Open(system.ParentOf(path.full), Access::kEntries);
    std::string name = LastComponent(system.Syntax(), path.full);
    folder_ = system.OpenChild(*holder, name, Follow::kTrusted);
    if (folder_) return;
    if (mustBeFolder || path.folderOnly) system.RaiseMissing(path.full, EntryKind::kFolder);
    folder_ = std::move(holder);
    name_ = std::move(name);
  }

  FolderHandle& Folder() const noexcept { return *folder_; }
  const std::string& For(const std::string& name) const { return name_.empty() ? name : name_; }
  // The destination is a folder that receives the file under its name.
  bool IntoFolder() const noexcept { return name_.empty(); }

 private:
  std::unique_ptr<FolderHandle> folder_;
  std::string name_;  // the destination's own name, where it is not a folder
};

// The one folder of CreateFolder and CreateFolderLevel: 0 with the folder
// made at `location.full`, or the failure number. `made` is what the
// chain of the level made before it.
std::int32_t MakeOneFolder(Primitives& system, const std::string& path, Location& location,
                           MadeFolders& made) noexcept {
  if (path.empty()) return err::kBadFileName;
  if (const std::int32_t failure = system.Locate(path, location)) return failure;
  return system.TryMakeFolder(location.full, made);
}

// Copies the file `name` of `from` (a link to a file followed) to `toName`
// of `to`, as CopyFile and File.Copy do: what is no regular file is 53.
void CopyOne(Primitives& system, FolderHandle& from, const std::string& name, FolderHandle& to,
             const std::string& toName, bool overwrite) {
  CopyRules rules;
  rules.overwrite = overwrite;
  rules.otherNamesToo = true;
  rules.throughLink = true;
  CopiedFile copied;
  if (system.CopyFile(from, name, to, toName, rules, copied) != CopyOutcome::kCopied) {
    Raise(err::kFileNotFound);
  }
}

// Deletes the file `name` of `folder`, checking it anew, as DeleteFile and
// File.Delete do: what is no file (nor a link to one) is 53, a read-only
// file without `force` 70; a link goes as the link.
void DeleteOne(Primitives& system, FolderHandle& folder, const std::string& name, bool force) {
  if (system.KindOf(folder, name, Follow::kLinks) != EntryKind::kFile) Raise(err::kFileNotFound);
  if (!force && system.ReadOnly(folder, name)) Raise(err::kPermissionDenied);
  if (!system.Remove(folder, name, force)) Raise(err::kFileNotFound);
}

// What a file and a folder have in common: each is bound to its full path
// and asks the primitives anew on every read; a read after the entry went
// away, or became the other kind, fails with `missing`.
template <class Interface, EntryKind kind, std::int32_t missing>
class PathBound : public Interface {
 public:
  PathBound(std::shared_ptr<Primitives> system, std::string full)
      : system_(std::move(system)), full_(std::move(full)) {}

  std::string Name() override {
    Require();
    return system_->StoredName(full_);
  }
  std::string Path() override {
    Require();
    return full_;
  }
  std::string ShortName() override {
    Require();
    return LastComponent(system_->Syntax(), system_->ShortPathOf(full_));
  }
  std::string ShortPath() override {
    Require();
    return system_->ShortPathOf(full_);
  }
  DateTime DateCreated() override { return Require().created; }
  DateTime DateLastModified() override { return Require().modified; }
  Ref<platform::Drive> Drive() override {
    Require();
    return DriveOf(DrivesOf(system_), full_);
  }

  // Attributes and the reads beside them (platform/core/Attributes.h).
  // Where the system's read also says what the entry is, that read is the
  // look at it.
  std::int32_t Attributes() override {
    if (AttributePrimitives* a = system_->Attributes(); a != nullptr && a->ReadsTellKind()) {
      std::int32_t bits = 0;
      if (!ReadAttributesOfKind(*a, full_, kind, bits)) Raise(missing);
      return bits;
    }
    Require();
    return ReadAttributes(system_->Attributes(), full_, kind == EntryKind::kFolder);
  }
  void SetAttributes(std::int32_t value) override {
    Require();
    WriteAttributes(system_->Attributes(), full_, kind == EntryKind::kFolder, value);
  }
  DateTime DateLastAccessed() override {
    if (AttributePrimitives* a = system_->Attributes(); a != nullptr && a->ReadsTellKind()) {
      DateTime when;
      if (!ReadLastAccessedOfKind(*a, full_, kind, when)) Raise(missing);
      return when;
    }
    Require();
    return ReadLastAccessed(system_->Attributes(), full_, kind == EntryKind::kFolder);
  }
  std::string Type() override {
    Require();
    return TypeText(system_->Attributes(), system_->StoredName(full_), kind == EntryKind::kFolder);
  }

 protected:
  Status Require() const {
    Status status;
    if (!system_->StatusOf(full_, status) || status.kind != kind) Raise(missing);
    return status;
  }

  std::shared_ptr<Primitives> system_;
  std::string full_;
};

class BoundFile final : public PathBound<File, EntryKind::kFile, err::kFileNotFound> {
 public:
  using PathBound::PathBound;

  std::int64_t Size() override { return Require().size; }
  void Delete(bool force) override {
    Require();
    const std::unique_ptr<FolderHandle> folder =
        system_->Open(system_->ParentOf(full_), Access::kEntries);
    DeleteOne(*system_, *folder, LastComponent(system_->Syntax(), full_), force);
  }
  Ref<Folder> ParentFolder() override {
    Require();
    return BindFolder(system_, system_->ParentOf(full_));
  }

  // The file's own name, never a wildcard: its folder is opened once and
  // the name reached through it, as CopyFile does for one file.
  void Copy(const std::string& destination, bool overwrite) override {
    Require();
    const std::string name = LastComponent(system_->Syntax(), full_);
    const std::unique_ptr<FolderHandle> folder = OpenFolderOfFile(name);
    const Destination to(*system_, destination, false);
    CopyOne(*system_, *folder, name, to.Folder(), to.For(name), overwrite);
  }
  void Move(const std::string& destination) override {
    Require();
    const std::string name = LastComponent(system_->Syntax(), full_);
    const std::unique_ptr<FolderHandle> folder = OpenFolderOfFile(name);
    std::string moved;
    {
      const Destination to(*system_, destination, false);
      system_->Move(*folder, name, to.Folder(), to.For(name), true);
      const Location path = LocateOrRaise(*system_, destination);
      moved = to.IntoFolder() ? JoinPath(system_->Syntax(), path.full, name) : path.full;
    }
    full_ = std::move(moved);
  }
  Ref<TextStream> OpenAsTextStream(std::int32_t ioMode, std::int32_t format) override {
    Require();
    return Component(system_).OpenTextFile(full_, ioMode, false, format);
  }

 private:
  // The folder that holds this file, opened once for its entries, with the
  // file `name` in it still a file (else 53).
  std::unique_ptr<FolderHandle> OpenFolderOfFile(const std::string& name) {
    std::unique_ptr<FolderHandle> folder =
        system_->Open(system_->ParentOf(full_), Access::kEntries);
    if (system_->KindOf(*folder, name, Follow::kLinks) != EntryKind::kFile) {
      Raise(err::kFileNotFound);
    }
    return folder;
  }
};

// A snapshot of some entries of one folder; each item is made when asked for.
template <class T>
class Snapshot final : public Collection<T> {
 public:
  using Maker = Ref<T> (*)(std::shared_ptr<Primitives>, std::string);
  Snapshot(std::shared_ptr<Primitives> system, std::string folder, std::vector<std::string> names,
           Maker make)
      : system_(std::move(system)),
        folder_(std::move(folder)),
        names_(std::move(names)),
        make_(make) {}

  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }
  Ref<T> Item(std::int32_t index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) Raise(err::kInvalidCall);
    return make_(system_,
                 JoinPath(system_->Syntax(), folder_, names_[static_cast<std::size_t>(index)]));
  }
  // SubFolders grows by a folder made in the folder it lists.
  Ref<T> Add(const std::string& name) override {
    if constexpr (std::is_same_v<T, Folder>) {
      if (name.empty() || name.find(Separator(system_->Syntax())) != std::string::npos) {
        Raise(err::kBadFileName);
      }
      Location path = LocateOrRaise(*system_, JoinPath(system_->Syntax(), folder_, name));
      MadeFolders made;
      if (const std::int32_t failure = system_->TryMakeFolder(path.full, made)) Raise(failure);
      names_.push_back(name);
      return make_(system_, std::move(path.full));
    } else {
      return Collection<T>::Add(name);
    }
  }

 private:
  std::shared_ptr<Primitives> system_;
  std::string folder_;
  std::vector<std::string> names_;
  Maker make_;
};

class BoundFolder final : public PathBound<Folder, EntryKind::kFolder, err::kPathNotFound> {
 public:
  using PathBound::PathBound;

  std::int64_t Size() override { return TreeSize(*system_, full_); }
  Ref<FileCollection> Files() override { return Listing<File>(EntryKind::kFile, &BindFile); }
  Ref<FolderCollection> SubFolders() override {
    return Listing<Folder>(EntryKind::kFolder, &BindFolder);
  }
  Ref<Folder> ParentFolder() override {
    Require();
    if (system_->IsRoot(full_)) return nullptr;
    return BindFolder(system_, system_->ParentOf(full_));
  }
  bool IsRootFolder() override {
    Require();
    return system_->IsRoot(full_);
  }

  // The folder's own name, never a wildcard.
  void Copy(const std::string& destination, bool overwrite) override {
    Require();
    CopyFolders(*system_, full_, destination, overwrite, false);
  }
  void Move(const std::string& destination) override {
    Require();
    MoveFolders(*system_, full_, destination, false);
    const Location path = LocateOrRaise(*system_, destination);
    full_ = path.folderOnly || system_->IsRoot(path.full)
                ? JoinPath(system_->Syntax(), path.full, LastComponent(system_->Syntax(), full_))
                : path.full;
  }
  void Delete(bool force) override {
    Require();
    DeleteFolders(*system_, full_, force, false);
  }
  Ref<TextStream> CreateTextFile(const std::string& name, bool overwrite, bool unicode) override {
    Require();
    if (name.empty() || name.find(Separator(system_->Syntax())) != std::string::npos) {
      Raise(err::kBadFileName);
    }
    return Component(system_).CreateTextFile(JoinPath(system_->Syntax(), full_, name), overwrite,
                                             unicode);
  }

 private:
  template <class T>
  Ref<Collection<T>> Listing(EntryKind what, typename Snapshot<T>::Maker make) {
    const std::unique_ptr<FolderHandle> folder = system_->Open(full_, Access::kRead);
    return std::make_shared<Snapshot<T>>(system_, full_,
                                         system_->List(*folder, what, {}, Follow::kLinks), make);
  }
};

}  // namespace

Component::Component(std::shared_ptr<Primitives> primitives) : primitives_(std::move(primitives)) {}

PathSyntax Component::Syntax() const { return primitives_->Syntax(); }

bool Component::FileExists(const std::string& path) {
  if (path.empty()) return false;
  const Location p = LocateOrRaise(System(), path);
  return !p.folderOnly && System().Probe(p.full) == EntryKind::kFile;
}

bool Component::FolderExists(const std::string& path) {
  if (path.empty()) return false;
  return System().Probe(LocateOrRaise(System(), path).full) == EntryKind::kFolder;
}

void Component::CopyFile(const std::string& source, const std::string& destination,
                         bool overwrite) {
  const Sources sources = ResolveSources(System(), source);
  const Destination to(System(), destination, sources.wildcard);
  for (const std::string& name : sources.names) {
    CopyOne(System(), *sources.folder, name, to.Folder(), to.For(name), overwrite);
  }
}

void Component::MoveFile(const std::string& source, const std::string& destination) {
  const Sources sources = ResolveSources(System(), source);
  const Destination to(System(), destination, sources.wildcard);
  for (const std::string& name : sources.names) {
    System().Move(*sources.folder, name, to.Folder(), to.For(name), true);
  }
}

void Component::DeleteFile(const std::string& path, bool force) {
  const Sources sources = ResolveSources(System(), path, true);
  if (!sources.wildcard) {
    DeleteOne(System(), *sources.folder, sources.names.front(), force);
    return;
  }
  // A read-only file among the matches refuses the whole delete before any
  // file goes.
  if (!force) {
    for (const std::string& name : sources.names) {
      if (System().ReadOnly(*sources.folder, name)) Raise(err::kPermissionDenied);
    }
  }
  for (const std::string& name : sources.names) {
    // The listing took files and links to files; one that became a
    // folder since is no file.
    if (!System().Remove(*sources.folder, name, force)) Raise(err::kFileNotFound);
  }
}

Ref<File> Component::GetFile(const std::string& path) {
  if (path.empty()) Raise(err::kFileNotFound);
  Location p = LocateOrRaise(System(), path);
  const EntryKind kind = System().Probe(p.full);
  if (kind == EntryKind::kMissing) System().RaiseMissing(p.full, EntryKind::kFile);
  if (kind != EntryKind::kFile || p.folderOnly) Raise(err::kFileNotFound);
  return BindFile(primitives_, std::move(p.full));
}

Ref<Folder> Component::GetFolder(const std::string& path) {
  if (path.empty()) Raise(err::kPathNotFound);
  Location p = LocateOrRaise(System(), path);
  if (System().Probe(p.full) != EntryKind::kFolder) {
    System().RaiseMissing(p.full, EntryKind::kFolder);
  }
  return BindFolder(primitives_, std::move(p.full));
}

Ref<Folder> Component::CreateFolder(const std::string& path) {
  Location p;
  MadeFolders made;
  if (const std::int32_t failure = MakeOneFolder(System(), path, p, made)) Raise(failure);
  return BindFolder(primitives_, std::move(p.full));
}

// What a FolderChain holds for the component: the primitives it belongs to
// (a chain handed to another component starts afresh there) and what its
// levels made.
namespace {
struct ChainState {
  const Primitives* system = nullptr;
  MadeFolders made;
};
}  // namespace

// The chain creation of the library asks for every level of a path, most
// of which exist already: no exception on the way. The chain keeps what
// its levels made, for the next level (FolderOps::TryMakeFolder).
std::int32_t Component::CreateFolderLevel(const std::string& path, FolderChain& chain) noexcept {
  ChainState* state = nullptr;
  try {
    state = static_cast<ChainState*>(chain.state.get());
    if (state == nullptr || state->system != primitives_.get()) {
      auto fresh = std::make_shared<ChainState>();
      fresh->system = primitives_.get();
      state = fresh.get();
      chain.state = std::move(fresh);
    }
  } catch (...) {
    return CurrentFailure().Number();
  }
  Location p;
  return MakeOneFolder(System(), path, p, state->made);
}

Ref<TextStream> Component::OpenTextFile(const std::string& path, std::int32_t ioMode, bool create) {
  return OpenTextFile(path, ioMode, create, tristate::kUseDefault);
}

// Every text stream of a path: the open mode and the format checked before
// anything is opened, made or emptied. The component's own form
// (kUseDefault) is the bytes as they are; kFalse is the system's 8-bit form.
Ref<TextStream> Component::OpenTextFile(const std::string& path, std::int32_t ioMode, bool create,
                                        std::int32_t format) {
  return OpenStream(path, ioMode, create, format, false);
}

Ref<TextStream> Component::OpenStream(const std::string& path, std::int32_t mode, bool create,
                                      std::int32_t format, bool onlyNew) {
  if (mode != iomode::kForReading && mode != iomode::kForWriting && mode != iomode::kForAppending) {
    Raise(err::kInvalidCall);
  }
  if (format != tristate::kUseDefault && format != tristate::kTrue && format != tristate::kFalse) {
    Raise(err::kInvalidCall);
  }
  if (path.empty()) Raise(create ? err::kBadFileName : err::kFileNotFound);
  const Location p = LocateOrRaise(System(), path);
  if (p.folderOnly) {
    if (System().Probe(p.full) == EntryKind::kFolder) Raise(err::kPermissionDenied);
    System().RaiseMissing(p.full, EntryKind::kFolder);
  }
  std::shared_ptr<const EightBitCodec> codec;
  if (format == tristate::kFalse) codec = System().EightBitText();
  return MakeBufferedTextStream(
      System().OpenFile(p.full, onlyNew ? mode | kNewFileOnly : mode, create),
      mode == iomode::kForReading, format == tristate::kTrue ? tristate::kTrue : tristate::kFalse,
      std::move(codec), PumpOf(primitives_));
}

Ref<TextStream> Component::CreateTextFile(const std::string& path, bool overwrite, bool unicode) {
  return OpenStream(path, iomode::kForWriting, true, unicode ? tristate::kTrue : tristate::kFalse,
                    !overwrite);
}

Ref<TextStream> Component::GetStandardStream(std::int32_t which) {
  if (which < 0 || which > 2) Raise(err::kInvalidCall);
  std::unique_ptr<ByteChannel> channel = System().StandardStream(which);
  if (!channel) Raise(err::kInvalidCall);
  return MakeBufferedTextStream(std::move(channel), which == 0, PumpOf(primitives_));
}

bool Component::DriveExists(const std::string& driveName) {
  return core::DriveExists(DrivesOf(primitives_), driveName);
}

Ref<platform::Drive> Component::GetDrive(const std::string& driveName) {
  return core::GetDrive(DrivesOf(primitives_), driveName);
}

Ref<DriveCollection> Component::Drives() { return ListDrives(DrivesOf(primitives_)); }

void Component::DeleteFolder(const std::string& path, bool force) {
  DeleteFolders(System(), path, force);
}

void Component::CopyFolder(const std::string& source, const std::string& destination,
                           bool overwrite) {
  CopyFolders(System(), source, destination, overwrite);
}

void Component::MoveFolder(const std::string& source, const std::string& destination) {
  MoveFolders(System(), source, destination);
}

std::string Component::GetAbsolutePathName(const std::string& path) {
  const Location here = LocateOrRaise(System(), ".");
  return pathtext::GetAbsolutePathName(Syntax(), path, here.full, [this](const std::string& drive) {
    Location location;
    return System().Locate(drive, location) == 0 ? location.full : std::string();
  });
}

Ref<Folder> Component::GetSpecialFolder(std::int32_t folder) {
  if (folder < specialfolder::kWindowsFolder || folder > specialfolder::kTemporaryFolder) {
    Raise(err::kInvalidCall);
  }
  SpecialPrimitives* special = System().Special();
  if (special == nullptr) Raise(err::kInvalidCall);
  return GetFolder(special->SpecialFolder(folder));
}

std::string Component::GetFileVersion(const std::string& path) {
  const Ref<File> file = GetFile(path);  // 53, or 76 for a missing folder
  SpecialPrimitives* special = System().Special();
  return special == nullptr ? std::string() : special->FileVersion(file->Path());
}

Ref<FileSystem> MakeComponent(std::shared_ptr<Primitives> primitives) {
  return std::make_shared<Component>(std::move(primitives));
}

Ref<File> BindFile(std::shared_ptr<Primitives> primitives, std::string full) {
  return std::make_shared<BoundFile>(std::move(primitives), std::move(full));
}

Ref<Folder> BindFolder(std::shared_ptr<Primitives> primitives, std::string full) {
  return std::make_shared<BoundFolder>(std::move(primitives), std::move(full));
}

std::int64_t TreeSize(Primitives& system, const std::string& full) {
  // Two open folders at most, whatever the depth (Trees.h).
  return MeasureTree(system, system.Open(full, Access::kRead));
}

std::string JoinPath(PathSyntax syntax, const std::string& folder, const std::string& name) {
  const char separator = Separator(syntax);
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (path.empty() || path.back() != separator) path.push_back(separator);
  path += name;
  return path;
}

std::string LastComponent(PathSyntax syntax, const std::string& full) {
  const std::size_t cut = full.rfind(Separator(syntax));
  return cut == std::string::npos ? full : full.substr(cut + 1);
}

bool HasWildcard(std::string_view name) noexcept {
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace platform::core
