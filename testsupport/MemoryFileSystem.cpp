#include "testsupport/MemoryFileSystem.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/AttributePrimitives.h"
#include "platform/core/Primitives.h"
#include "platform/core/Wildcard.h"
#include "platform/host/EventPump.h"

namespace zk_test {
namespace {

using platform::Raise;
namespace core = platform::core;
namespace err = platform::err;

// Expects a normalised absolute path. "/a/b" is cut at 2 and gives "/a"; "/a" is cut at 0, where
// the substring would be empty, so the root is named outright. The root comes out as its own
// parent, which loops over direct children have to allow for.
std::string Parent(const std::string& norm) {
  const size_t cut = norm.rfind('/');
  return cut == 0 ? "/" : norm.substr(0, cut);
}

// "/a/b" gives "b". The root has no name of its own and gives an empty one.
std::string Leaf(const std::string& norm) {
  return norm == "/" ? std::string() : norm.substr(norm.rfind('/') + 1);
}

// The root already ends in a slash. Without its own case the result would be "//name", which is
// not the normalised key.
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// An entry in sizes takes precedence over the length of the contents, so a file can count as huge
// without holding the bytes. Without such an entry the file must exist, because at throws for an
// unknown key.
std::int64_t SizeOf(const MemoryTree& tree, const std::string& file) {
  auto sparse = tree.sizes.find(file);
  if (sparse != tree.sizes.end()) return sparse->second;
  return static_cast<std::int64_t>(tree.files.at(file).size());
}

// Anything left behind here would attach itself to the next file created at the same path. The
// argument must not be a reference to a key inside the tree, since the first erase would destroy
// it before the others use it.
void Remove(MemoryTree& tree, const std::string& file) {
  tree.files.erase(file);
  tree.readOnly.erase(file);
  tree.sizes.erase(file);
  tree.attributes.erase(file);
}

// The fixed instant every object reports for its dates.
platform::DateTime FixedDate() {
  return platform::DateTime(std::chrono::seconds(1599048309));  // 2020-09-02
}

// The channel of a text stream: a file of the tree, read from a position
// or appended to, found anew by its path on every call (a file removed
// while the stream is open fails the next call with 53).
class MemoryChannel final : public core::ByteChannel {
 public:
  MemoryChannel(std::shared_ptr<MemoryTree> tree, std::string path)
      : tree_(std::move(tree)), path_(std::move(path)) {}

  std::size_t ReadSome(char* data, std::size_t size) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string& file = File();
    if (pos_ >= file.size()) return 0;
    const std::size_t n = std::min(size, file.size() - pos_);
    file.copy(data, n, pos_);
    pos_ += n;
    return n;
  }
  std::size_t WriteSome(const char* data, std::size_t size) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    File().append(data, size);
    return size;
  }
  void Close() override {}
  std::int64_t Remaining() noexcept override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const auto it = tree_->files.find(path_);
    if (it == tree_->files.end() || it->second.size() <= pos_) return -1;
    return static_cast<std::int64_t>(it->second.size() - pos_);
  }

 private:
  std::string& File() {
    auto it = tree_->files.find(path_);
    if (it == tree_->files.end()) Raise(err::kFileNotFound);
    return it->second;
  }
  std::shared_ptr<MemoryTree> tree_;
  std::string path_;
  // Moved by reading only.
  std::size_t pos_ = 0;
};

// The attributes in memory: what was set, kept in the tree.
class MemoryAttributes final : public core::AttributePrimitives {
 public:
  explicit MemoryAttributes(std::shared_ptr<MemoryTree> tree) : tree_(std::move(tree)) {}

  std::int32_t Settable() const noexcept override {
    return platform::attr::kReadOnly | platform::attr::kHidden | platform::attr::kSystem |
           platform::attr::kArchive;
  }
  bool AttributesOf(const std::string& full, std::int32_t& bits) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (!Exists(full)) return false;
    const auto it = tree_->attributes.find(full);
    bits = it != tree_->attributes.end() ? it->second : 0;
    if (tree_->readOnly.count(full)) bits |= platform::attr::kReadOnly;
    return true;
  }
  bool SetAttributesOf(const std::string& full, std::int32_t bits) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (!Exists(full)) return false;
    if (tree_->files.count(full)) {
      if ((bits & platform::attr::kReadOnly) != 0) {
        tree_->readOnly.insert(full);
      } else {
        tree_->readOnly.erase(full);
      }
      bits &= ~platform::attr::kReadOnly;
    }
    if (bits == 0) {
      tree_->attributes.erase(full);
    } else {
      tree_->attributes[full] = bits;
    }
    return true;
  }
  bool LastAccessedOf(const std::string& full, platform::DateTime& when) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (!Exists(full)) return false;
    when = FixedDate();
    return true;
  }
  std::string TypeOf(const std::string&, bool) override { return {}; }

 private:
  bool Exists(const std::string& full) const {
    return tree_->files.count(full) != 0 || tree_->folders.count(full) != 0;
  }
  std::shared_ptr<MemoryTree> tree_;
};

// The paths of `set` below the folder `folder` (at any depth): "folder/..."
// sorts from "folder/" to just before "folder0" ('0' follows '/').
template <class Set>
auto Below(Set& set, const std::string& folder) {
  // For "/a" the range runs from "/a/" to "/a0": "/a/b" lies inside, while "/a" itself, "/a.txt"
  // and "/ab" lie outside. For the root it runs from "/" to "0" and covers every path, including
  // the root's own entry among the folders.
  const std::string from = folder == "/" ? "/" : folder + "/";
  const std::string to = folder == "/" ? "0" : folder + "0";
  return std::make_pair(set.lower_bound(from), set.lower_bound(to));
}

// A folder of the tree held open: its node. The folder stays that node
// whatever happens to its path: renamed, it is found at its new path;
// removed, it holds nothing any more.
class MemoryFolder final : public core::FolderHandle {
 public:
  explicit MemoryFolder(std::uint64_t node) noexcept : node_(node) {}
  std::uint64_t Node() const noexcept { return node_; }

 private:
  std::uint64_t node_;
};

std::uint64_t NodeOf(core::FolderHandle& folder) noexcept {
  return static_cast<MemoryFolder&>(folder).Node();
}

// The primitives in memory: every folder "opened" by its path, every
// change made on the tree at once.
class MemoryPrimitives final : public core::Primitives, public core::DrivePrimitives {
 public:
  MemoryPrimitives(std::shared_ptr<MemoryTree> tree, std::string cwd)
      : tree_(std::move(tree)), cwd_(std::move(cwd)), attributes_(tree_) {}

  platform::PathSyntax Syntax() const noexcept override { return platform::PathSyntax::Posix; }

  // The host's event pump, as the systems' components call it.
  void PumpEvents() override { platform::DoEvents(); }

  // "/a//b/./c/.." -> "/a/b", "b" -> working folder + "/b"; 52 for a path
  // holding a NUL.
  std::int32_t Locate(std::string_view text, core::Location& out) noexcept override {
    if (text.find('\0') != std::string_view::npos) return err::kBadFileName;
    try {
      const std::string full =
          text.front() == '/' ? std::string(text) : cwd_ + "/" + std::string(text);
      std::vector<std::string> parts;
      std::string last;
      for (size_t at = 0; at <= full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos) end = full.size();
        last = full.substr(at, end - at);
        if (last == "..") {
          if (!parts.empty()) parts.pop_back();
        } else if (!last.empty() && last != ".") {
          parts.push_back(last);
        }
        at = end + 1;
      }
      out.folderOnly = last.empty() || last == "." || last == "..";
      out.full.clear();
      for (const std::string& part : parts) {
        out.full += '/';
        out.full += part;
      }
      if (out.full.empty()) out.full.push_back('/');
      return 0;
    } catch (...) {
      return platform::CurrentFailure().Number();
    }
  }
  std::string ParentOf(const std::string& full) override { return zk_test::Parent(full); }
  bool IsRoot(const std::string& full) noexcept override { return full == "/"; }

  core::EntryKind Probe(const std::string& full) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (tree_->files.count(full)) return core::EntryKind::kFile;
    return tree_->folders.count(full) ? core::EntryKind::kFolder : core::EntryKind::kMissing;
  }
  bool StatusOf(const std::string& full, core::Status& status) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    status.kind = Probe(full);
    if (status.kind == core::EntryKind::kMissing) return false;
    status.size = status.kind == core::EntryKind::kFile ? SizeOf(*tree_, full) : 0;
    status.created = status.modified = FixedDate();
    return true;
  }
  [[noreturn]] void RaiseMissing(const std::string& full, core::EntryKind wanted) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (wanted == core::EntryKind::kFile && tree_->folders.count(zk_test::Parent(full))) {
      Raise(err::kFileNotFound);
    }
    Raise(err::kPathNotFound);
  }
  std::string StoredName(const std::string& full) override { return Leaf(full); }
  std::string ShortPathOf(const std::string& full) override { return full; }

  // Folders held open: each holds its node (NodeOf); there are no links,
  // so every Follow reads alike, and the tree is one file system but for
  // its mounts.
  std::unique_ptr<core::FolderHandle> Open(const std::string& full, core::Access) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (!tree_->folders.count(full)) Raise(err::kPathNotFound);
    return Hold(full);
  }
  std::unique_ptr<core::FolderHandle> OpenChild(core::FolderHandle& holder, const std::string& name,
                                                core::Follow) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    std::string path = Join(PathOf(holder), name);
    if (!tree_->folders.count(path)) return nullptr;
    return Hold(path);
  }
  std::unique_ptr<core::FolderHandle> Parent(core::FolderHandle& folder) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    return Hold(zk_test::Parent(PathOf(folder)));
  }
  core::FolderIdentity Identity(core::FolderHandle& folder) override { return {0, NodeOf(folder)}; }
  bool MountRoot(core::FolderHandle& folder) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    return tree_->mounts.count(PathOf(folder)) != 0;
  }
  bool MayEmpty(core::FolderHandle&) override { return true; }

  std::vector<std::string> List(core::FolderHandle& folder, core::EntryKind kind,
                                std::string_view pattern, core::Follow) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string& at = PathOf(folder);
    std::vector<std::string> names;
    const auto take = [&](const std::string& path) {
      if (path == "/" || zk_test::Parent(path) != at) return;
      std::string name = Leaf(path);
      if (pattern.empty() || platform::MatchesWildcard(pattern, name)) {
        names.push_back(std::move(name));
      }
    };
    if (kind == core::EntryKind::kFile) {
      const auto [from, to] = Below(tree_->files, at);
      for (auto it = from; it != to; ++it) take(it->first);
    } else if (kind == core::EntryKind::kFolder) {
      const auto [from, to] = Below(tree_->folders, at);
      for (auto it = from; it != to; ++it) take(*it);
    }
    return names;  // in byte order: the tree's keys are
  }
  void Read(core::FolderHandle& folder, std::vector<core::Entry>& entries) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string& path = PathOf(folder);
    const auto [filesFrom, filesTo] = Below(tree_->files, path);
    for (auto it = filesFrom; it != filesTo; ++it) {
      if (zk_test::Parent(it->first) == path) {
        entries.push_back({Leaf(it->first), core::EntryKind::kFile, SizeOf(*tree_, it->first)});
      }
    }
    const auto [foldersFrom, foldersTo] = Below(tree_->folders, path);
    for (auto it = foldersFrom; it != foldersTo; ++it) {
      if (*it != "/" && zk_test::Parent(*it) == path) {
        entries.push_back({Leaf(*it), core::EntryKind::kFolder});
      }
    }
  }
  core::EntryKind KindOf(core::FolderHandle& folder, const std::string& name,
                         core::Follow) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    return Probe(Join(PathOf(folder), name));
  }
  bool ReadOnly(core::FolderHandle& folder, const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    return tree_->readOnly.count(Join(PathOf(folder), name)) != 0;
  }
  // A file's stamp is its bytes: the same bytes are the same file.
  bool Stamp(core::FolderHandle& folder, const std::string& name, core::FileStamp& stamp) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string path = Join(PathOf(folder), name);
    if (!tree_->files.count(path)) return false;
    stamp = StampAt(path);
    return true;
  }
  // Sizes: the tree keeps them with the files, Read gives them.
  bool FileSize(core::FolderHandle& folder, const std::string& name, std::int64_t& bytes) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string path = Join(PathOf(folder), name);
    if (!tree_->files.count(path)) return false;
    bytes = SizeOf(*tree_, path);
    return true;
  }
  std::string FreshName(core::FolderHandle& folder) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    for (int n = 0;; ++n) {
      std::string name = ".zk-" + std::to_string(n);
      if (KindOf(folder, name, core::Follow::kNever) == core::EntryKind::kMissing) return name;
    }
  }

  bool Remove(core::FolderHandle& folder, const std::string& name, bool) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string path = Join(PathOf(folder), name);
    if (tree_->folders.count(path)) return false;
    zk_test::Remove(*tree_, path);
    return true;
  }
  void RemoveFolder(core::FolderHandle& folder, const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string path = Join(PathOf(folder), name);
    if (tree_->mounts.count(path)) Raise(err::kPathFileAccess);  // busy, as a mount point is
    const auto [filesFrom, filesTo] = Below(tree_->files, path);
    const auto [foldersFrom, foldersTo] = Below(tree_->folders, path);
    if (filesFrom != filesTo || foldersFrom != foldersTo) Raise(err::kPathFileAccess);
    if (!tree_->folders.erase(path)) return;
    tree_->attributes.erase(path);
    // The node is gone: a handle that holds it holds nothing now.
    if (const auto it = nodes_.find(path); it != nodes_.end()) {
      paths_.erase(it->second);
      nodes_.erase(it);
    }
  }
  void MakeChild(core::FolderHandle& folder, const std::string& name, bool) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string& at = PathOf(folder);
    const std::string path = Join(at, name);
    if (tree_->folders.count(path) || tree_->files.count(path)) Raise(err::kFileAlreadyExists);
    if (!tree_->folders.count(at)) Raise(err::kPathNotFound);
    tree_->folders.insert(path);
  }
  // Every level is made at once: nothing for a chain to remember.
  std::int32_t TryMakeFolder(const std::string& full, core::MadeFolders&) noexcept override {
    try {
      if (tree_->folders.count(full) || tree_->files.count(full)) return err::kFileAlreadyExists;
      if (!tree_->folders.count(zk_test::Parent(full))) return err::kPathNotFound;
      tree_->folders.insert(full);
      return 0;
    } catch (...) {
      return platform::CurrentFailure().Number();
    }
  }
  void FinishFolder(core::FolderHandle&, core::FolderHandle&, bool) override {}
  // The component's copy (throughLink) starts without the read-only state;
  // a tree's copy keeps it, as a copy of a file's mode does. The tree has
  // no hard links: every file has one name.
  core::CopyOutcome CopyFile(core::FolderHandle& fromFolder, const std::string& name,
                             core::FolderHandle& toFolder, const std::string& toName,
                             const core::CopyRules& rules, core::CopiedFile& copied) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string from = Join(PathOf(fromFolder), name);
    const std::string to = Join(PathOf(toFolder), toName);
    if (!tree_->files.count(from)) return core::CopyOutcome::kNoFile;
    if (rules.throughLink && from == to) Raise(err::kPermissionDenied);
    if (tree_->folders.count(to)) Raise(err::kFileAlreadyExists);
    if (tree_->files.count(to)) {
      if (!rules.overwrite) Raise(err::kFileAlreadyExists);
      if (tree_->readOnly.count(to)) Raise(err::kPermissionDenied);
    }
    copied.source = StampAt(from);
    tree_->files[to] = tree_->files.at(from);
    tree_->sizes.erase(to);
    if (auto sparse = tree_->sizes.find(from); sparse != tree_->sizes.end()) {
      tree_->sizes[to] = sparse->second;
    }
    if (!rules.throughLink && tree_->readOnly.count(from)) tree_->readOnly.insert(to);
    copied.copy = StampAt(to);
    return core::CopyOutcome::kCopied;
  }
  bool CopyLink(core::FolderHandle&, const std::string&, core::FolderHandle&, const std::string&,
                bool, bool, core::FileStamp&) override {
    return false;  // the tree holds no links
  }
  bool Link(core::FolderHandle&, const std::string&, const core::FileStamp&, core::FolderHandle&,
            const std::string&, bool) override {
    return false;  // nor hard links
  }
  bool Move(core::FolderHandle& fromFolder, const std::string& name, core::FolderHandle& toFolder,
            const std::string& toName, bool acrossFileSystems) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    const std::string from = Join(PathOf(fromFolder), name);
    const std::string to = Join(PathOf(toFolder), toName);
    if (acrossFileSystems) {
      // A file, wherever it goes.
      if (!tree_->files.count(from)) Raise(err::kFileNotFound);
      if (tree_->files.count(to) || tree_->folders.count(to)) Raise(err::kFileAlreadyExists);
      Rebase(tree_->files, from, to);
      return true;
    }
    if (tree_->mounts.count(from)) Raise(err::kPathFileAccess);  // busy, as a mount point is
    if (FileSystemOf(PathOf(fromFolder)) != FileSystemOf(PathOf(toFolder))) return false;
    if (tree_->files.count(to) || tree_->folders.count(to)) Raise(err::kFileAlreadyExists);
    if (!tree_->folders.count(PathOf(toFolder))) Raise(err::kPathNotFound);
    if (tree_->files.count(from)) {
      Rebase(tree_->files, from, to);
      return true;
    }
    if (!tree_->folders.count(from)) Raise(err::kPathNotFound);
    if (to.compare(0, from.size() + 1, from + "/") == 0) Raise(err::kInvalidCall);
    RebaseTree(tree_->files, from, to);
    RebaseTree(tree_->folders, from, to);
    RebaseTree(tree_->mounts, from, to);
    // Every node at or below the folder is found at its new path.
    std::map<std::string, std::uint64_t> nodes;
    for (auto& [path, node] : nodes_) {
      const bool below = path == from || path.compare(0, from.size() + 1, from + "/") == 0;
      std::string now = below ? to + path.substr(from.size()) : path;
      paths_[node] = now;
      nodes.emplace(std::move(now), node);
    }
    nodes_ = std::move(nodes);
    tree_->folders.erase(from);
    tree_->folders.insert(to);
    MoveAttributes(from, to);
    return true;
  }
  std::unique_ptr<core::ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                              bool create) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if ((ioMode & core::kNewFileOnly) && Probe(full) != core::EntryKind::kMissing) {
      Raise(err::kFileAlreadyExists);
    }
    if (tree_->folders.count(full)) Raise(err::kPermissionDenied);
    ioMode &= ~core::kNewFileOnly;
    if (!tree_->files.count(full)) {
      if (!tree_->folders.count(zk_test::Parent(full))) Raise(err::kPathNotFound);
      if (!create) Raise(err::kFileNotFound);
      tree_->files[full];
    }
    if (ioMode == platform::iomode::kForWriting) {
      tree_->files[full].clear();
      tree_->sizes.erase(full);
    }
    return std::make_unique<MemoryChannel>(tree_, full);
  }

  core::AttributePrimitives* Attributes() override { return &attributes_; }

  // One drive, "/": a RAM disk of 1 TiB whose free space is what the files
  // do not take.
  core::DrivePrimitives* Drives() override { return this; }
  std::vector<std::string> ListDrives() override { return {"/"}; }
  std::int32_t FindDrive(std::string_view driveName, std::string& key) override {
    core::Location at;
    if (driveName.empty() || Locate(driveName, at) != 0) return err::kInvalidCall;
    if (at.full != "/") return err::kDeviceUnavailable;
    key = "/";
    return 0;
  }
  bool Describe(const std::string& key, unsigned, core::DriveFacts& facts) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (key != "/") return false;
    facts = core::DriveFacts{};
    facts.root = "/";
    facts.type = platform::drivetype::kRamDisk;
    facts.fileSystem = "memory";
    return true;
  }
  core::DriveSpace SpaceOf(const std::string& key) override {
    const std::lock_guard<std::recursive_mutex> lock(tree_->mutex);
    if (key != "/") Raise(err::kDeviceUnavailable);
    core::DriveSpace space;
    space.total = std::int64_t{1} << 40;
    std::int64_t used = 0;
    for (const auto& file : tree_->files) {
      if (__builtin_add_overflow(used, SizeOf(*tree_, file.first), &used)) used = space.total;
    }
    space.free = space.available = std::max<std::int64_t>(0, space.total - used);
    return space;
  }
  std::string DriveOf(const std::string&) override { return "/"; }

 private:
  // A handle of the folder `path`: its node.
  std::unique_ptr<core::FolderHandle> Hold(const std::string& path) {
    auto it = nodes_.find(path);
    if (it == nodes_.end()) {
      it = nodes_.emplace(path, ++lastNode_).first;
      paths_[it->second] = path;
    }
    return std::make_unique<MemoryFolder>(it->second);
  }
  // Where the node of `folder` is now; a path that names nothing for a
  // node that was removed.
  const std::string& PathOf(core::FolderHandle& folder) const {
    static const std::string gone(1, '\0');
    const auto it = paths_.find(NodeOf(folder));
    return it == paths_.end() ? gone : it->second;
  }
  // Gives the file `from` (with its read-only state and size) the path `to`.
  void Rebase(std::map<std::string, std::string>& files, const std::string& from,
              const std::string& to) {
    files[to] = std::move(files.at(from));
    if (tree_->readOnly.erase(from)) tree_->readOnly.insert(to);
    MoveAttributes(from, to);
    if (auto sparse = tree_->sizes.find(from); sparse != tree_->sizes.end()) {
      tree_->sizes[to] = sparse->second;
      tree_->sizes.erase(sparse);
    }
    files.erase(from);
  }
  void RebaseTree(std::map<std::string, std::string>& files, const std::string& from,
                  const std::string& to) {
    const auto [first, last] = Below(files, from);
    std::vector<std::string> paths;
    for (auto it = first; it != last; ++it) paths.push_back(it->first);
    for (const std::string& path : paths) Rebase(files, path, to + path.substr(from.size()));
  }
  void RebaseTree(std::set<std::string>& folders, const std::string& from, const std::string& to) {
    const auto [first, last] = Below(folders, from);
    const std::vector<std::string> paths(first, last);
    for (const std::string& path : paths) {
      folders.erase(path);
      folders.insert(to + path.substr(from.size()));
      if (&folders == &tree_->folders) MoveAttributes(path, to + path.substr(from.size()));
    }
  }
  // The mount that `path` lies on ("" for the tree's own file system).
  std::string FileSystemOf(const std::string& path) const {
    std::string best;
    for (const std::string& mount : tree_->mounts) {
      if ((path == mount || path.compare(0, mount.size() + 1, mount + "/") == 0) &&
          mount.size() > best.size()) {
        best = mount;
      }
    }
    return best;
  }
  core::FileStamp StampAt(const std::string& path) const {
    core::FileStamp stamp;
    const std::string& bytes = tree_->files.at(path);
    stamp.size = SizeOf(*tree_, path);
    stamp.modified = static_cast<std::int64_t>(std::hash<std::string>()(bytes));
    return stamp;
  }
  // The attributes set on `from` (a file or a folder) go with it to `to`.
  void MoveAttributes(const std::string& from, const std::string& to) {
    const auto it = tree_->attributes.find(from);
    if (it == tree_->attributes.end()) return;
    tree_->attributes[to] = it->second;
    tree_->attributes.erase(from);
  }

  std::shared_ptr<MemoryTree> tree_;
  std::string cwd_;
  std::uint64_t lastNode_ = 0;
  MemoryAttributes attributes_;
  // The folders' nodes, given to a path when a folder there is first held.
  std::map<std::string, std::uint64_t> nodes_;
  std::map<std::uint64_t, std::string> paths_;
};

}  // namespace

// Starts on a new tree of its own and leaves the rest to the other constructor.
MemoryFileSystem::MemoryFileSystem(std::string workingFolder)
    : MemoryFileSystem(std::make_shared<MemoryTree>(), std::move(workingFolder)) {}

// File systems given the same tree see each other's changes at once, each with its own working
// folder. The base class is initialised before the members, so the primitives get their copy of
// the pointer before tree_ takes over the argument.
MemoryFileSystem::MemoryFileSystem(std::shared_ptr<MemoryTree> tree, std::string workingFolder)
    : Component(std::make_shared<MemoryPrimitives>(tree, std::move(workingFolder))),
      tree_(std::move(tree)) {}

}  // namespace zk_test
