#include "testsupport/MemoryFileSystem.h"

#include <type_traits>
#include <vector>

#include "platform/Failure.h"
#include "platform/StreamText.h"
#include "platform/Wildcard.h"

namespace zk_test {
namespace {

using platform::Raise;
namespace err = platform::err;

std::string Parent(const std::string& norm) {
  const size_t cut = norm.rfind('/');
  return cut == 0 ? "/" : norm.substr(0, cut);
}

std::string Leaf(const std::string& norm) {
  return norm == "/" ? "/" : norm.substr(norm.rfind('/') + 1);
}

std::int64_t SizeOf(const MemoryTree& tree, const std::string& file) {
  auto sparse = tree.sizes.find(file);
  if (sparse != tree.sizes.end()) return sparse->second;
  return static_cast<std::int64_t>(tree.files.at(file).size());
}

void Remove(MemoryTree& tree, const std::string& file) {
  tree.files.erase(file);
  tree.readOnly.erase(file);
  tree.sizes.erase(file);
}

bool IsPattern(const std::string& leaf) { return leaf.find_first_of("*?") != std::string::npos; }

// The fixed instant every object reports for its dates.
platform::DateTime FixedDate() {
  return platform::DateTime(std::chrono::seconds(1599048309));  // 2020-09-02
}

template <class T, class Make>
class Snapshot final : public platform::Collection<T> {
 public:
  Snapshot(std::vector<std::string> paths, Make make)
      : paths_(std::move(paths)), make_(std::move(make)) {}
  std::int32_t Count() override { return static_cast<std::int32_t>(paths_.size()); }
  platform::Ref<T> Item(std::int32_t index) override {
    if (index < 0 || index >= Count()) Raise(err::kInvalidCall);
    return make_(paths_[static_cast<size_t>(index)]);
  }

 private:
  std::vector<std::string> paths_;
  Make make_;
};

// What a file and a folder object share: bound to a path of the tree, every
// read asks whether the item is still there (53 for a file, 76 for a folder).
template <class Base>
class MemoryItem : public Base {
 public:
  MemoryItem(std::shared_ptr<MemoryTree> tree, std::string path)
      : tree_(std::move(tree)), path_(std::move(path)) {}
  std::string Name() override { return Leaf(Need()); }
  std::string Path() override { return Need(); }
  std::string ShortName() override { return Name(); }
  std::string ShortPath() override { return Path(); }
  platform::DateTime DateCreated() override { return Need(), FixedDate(); }
  platform::DateTime DateLastModified() override { return Need(), FixedDate(); }

 protected:
  const std::string& Need() const {
    if constexpr (std::is_same_v<Base, platform::File>) {
      if (!tree_->files.count(path_)) Raise(err::kFileNotFound);
    } else if (!tree_->folders.count(path_)) {
      Raise(err::kPathNotFound);
    }
    return path_;
  }
  std::shared_ptr<MemoryTree> tree_;
  std::string path_;
};

class MemoryFile final : public MemoryItem<platform::File> {
 public:
  using MemoryItem::MemoryItem;
  std::int64_t Size() override { return SizeOf(*tree_, Need()); }
  void Delete(bool force) override {
    if (!force && tree_->readOnly.count(Need())) Raise(err::kPermissionDenied);
    Remove(*tree_, Need());
  }
};

class MemoryFolder final : public MemoryItem<platform::Folder> {
 public:
  using MemoryItem::MemoryItem;
  std::int64_t Size() override {
    const std::string prefix = Prefix();
    std::int64_t total = 0;
    for (const auto& item : tree_->files)
      if (item.first.compare(0, prefix.size(), prefix) == 0) total += SizeOf(*tree_, item.first);
    return total;
  }
  platform::Ref<platform::FileCollection> Files() override {
    auto tree = tree_;
    auto make = [tree](const std::string& p) -> platform::Ref<platform::File> {
      return std::make_shared<MemoryFile>(tree, p);
    };
    return std::make_shared<Snapshot<platform::File, decltype(make)>>(Children(tree_->files), make);
  }
  platform::Ref<platform::FolderCollection> SubFolders() override {
    auto tree = tree_;
    auto make = [tree](const std::string& p) -> platform::Ref<platform::Folder> {
      return std::make_shared<MemoryFolder>(tree, p);
    };
    return std::make_shared<Snapshot<platform::Folder, decltype(make)>>(Children(tree_->folders),
                                                                        make);
  }
  platform::Ref<platform::Folder> ParentFolder() override {
    if (Need() == "/") return nullptr;
    return std::make_shared<MemoryFolder>(tree_, Parent(path_));
  }
  bool IsRootFolder() override { return Need() == "/"; }

 private:
  std::string Prefix() const { return Need() == "/" ? "/" : path_ + "/"; }
  std::vector<std::string> Children(const std::set<std::string>& paths) const {
    std::vector<std::string> out;
    for (const std::string& p : paths)
      if (IsChild(p)) out.push_back(p);
    return out;
  }
  std::vector<std::string> Children(const std::map<std::string, std::string>& files) const {
    std::vector<std::string> out;
    for (const auto& item : files)
      if (IsChild(item.first)) out.push_back(item.first);
    return out;
  }
  bool IsChild(const std::string& p) const { return p != "/" && Parent(p) == Need(); }
};

class MemoryStream final : public platform::TextStream {
 public:
  MemoryStream(std::shared_ptr<MemoryTree> tree, std::string path, std::int32_t mode)
      : tree_(std::move(tree)), path_(std::move(path)), mode_(mode) {}
  void Close() override { closed_ = true; }
  bool AtEndOfLine() override {
    const std::string& b = Readable();
    return pos_ >= b.size() || b[pos_] == '\n' || b.compare(pos_, 2, "\r\n") == 0;
  }
  bool AtEndOfStream() override { return pos_ >= Readable().size(); }
  std::string ReadLine() override {
    const std::string& b = Readable();
    if (pos_ >= b.size()) Raise(err::kInputPastEnd);
    size_t end = b.find('\n', pos_);
    if (end == std::string::npos) end = b.size();
    size_t length = end - pos_;
    // CR LF ends a line; a lone CR, also at the very end, is part of it.
    if (end < b.size() && length > 0 && b[end - 1] == '\r') --length;
    // A line past the bound breaks the stream, as on every component.
    if (length > platform::stream::kMaxLineBytes) {
      broken_ = true;
      Raise(err::kOutOfMemory);
    }
    std::string line = b.substr(pos_, length);
    pos_ = end < b.size() ? end + 1 : end;
    return line;
  }
  std::string ReadAll() override {
    const std::string& b = Readable();
    if (pos_ >= b.size()) Raise(err::kInputPastEnd);
    std::string rest = b.substr(pos_);
    pos_ = b.size();
    return rest;
  }
  void Write(const std::string& text) override { Writable() += text; }
  void WriteLine(const std::string& text) override { Writable() += text + "\r\n"; }
  void WriteBlankLines(std::int32_t lines) override {
    if (lines < 0) Raise(err::kInvalidCall);
    std::string& b = Writable();
    for (std::int32_t i = 0; i < lines; ++i) b += "\r\n";
  }

 private:
  std::string& Open() {
    if (closed_) Raise(err::kBadFileName);
    auto it = tree_->files.find(path_);
    if (it == tree_->files.end()) Raise(err::kFileNotFound);
    return it->second;
  }
  const std::string& Readable() {
    std::string& b = Open();
    if (mode_ != platform::iomode::kForReading) Raise(err::kBadFileMode);
    if (broken_) Raise(err::kOutOfMemory);
    return b;
  }
  std::string& Writable() {
    std::string& b = Open();
    if (mode_ == platform::iomode::kForReading) Raise(err::kBadFileMode);
    return b;
  }
  std::shared_ptr<MemoryTree> tree_;
  std::string path_;
  std::int32_t mode_;
  size_t pos_ = 0;
  bool closed_ = false;
  bool broken_ = false;  // a line past the bound was asked for
};

}  // namespace

MemoryFileSystem::Name MemoryFileSystem::Normalise(const std::string& path) const {
  if (path.find('\0') != std::string::npos) Raise(err::kBadFileName);
  if (path.empty()) return {};
  const std::string full = path.front() == '/' ? path : cwd_ + "/" + path;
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
  Name name;
  name.folderOnly = last.empty() || last == "." || last == "..";
  for (const std::string& part : parts) {
    name.path += '/';
    name.path += part;
  }
  if (name.path.empty()) name.path.push_back('/');
  return name;
}

bool MemoryFileSystem::FileExists(const std::string& path) {
  const Name n = Normalise(path);
  return !n.path.empty() && !n.folderOnly && tree_->files.count(n.path) != 0;
}

bool MemoryFileSystem::FolderExists(const std::string& path) {
  const Name n = Normalise(path);
  return !n.path.empty() && tree_->folders.count(n.path) != 0;
}

std::vector<std::string> MemoryFileSystem::Sources(const std::string& source) const {
  const Name n = Normalise(source);
  if (n.path.empty()) Raise(err::kFileNotFound);
  const std::string folder = Parent(n.path), leaf = Leaf(n.path);
  if (!tree_->folders.count(folder)) Raise(err::kPathNotFound);
  std::vector<std::string> out;
  if (!n.folderOnly && IsPattern(leaf)) {
    for (const auto& item : tree_->files)
      if (Parent(item.first) == folder && platform::MatchesWildcard(leaf, Leaf(item.first)))
        out.push_back(item.first);
  } else if (!n.folderOnly && tree_->files.count(n.path)) {
    out.push_back(n.path);
  }
  if (out.empty()) Raise(err::kFileNotFound);
  return out;
}

std::string MemoryFileSystem::Destination(const std::string& destination, const std::string& leaf,
                                          bool pattern) const {
  const Name n = Normalise(destination);
  if (n.path.empty()) Raise(err::kBadFileName);
  if (tree_->folders.count(n.path)) {
    std::string into = n.path;
    if (into != "/") into += '/';
    return into += leaf;
  }
  if (pattern || n.folderOnly || !tree_->folders.count(Parent(n.path))) Raise(err::kPathNotFound);
  return n.path;
}

void MemoryFileSystem::CopyOne(const std::string& from, const std::string& to, bool overwrite) {
  if (from == to) Raise(err::kPermissionDenied);
  if (tree_->folders.count(to)) Raise(err::kFileAlreadyExists);
  if (tree_->files.count(to)) {
    if (!overwrite) Raise(err::kFileAlreadyExists);
    if (tree_->readOnly.count(to)) Raise(err::kPermissionDenied);
  }
  tree_->files[to] = tree_->files.at(from);
  tree_->sizes.erase(to);
  if (auto sparse = tree_->sizes.find(from); sparse != tree_->sizes.end())
    tree_->sizes[to] = sparse->second;
}

void MemoryFileSystem::MoveOne(const std::string& from, const std::string& to) {
  if (tree_->files.count(to) || tree_->folders.count(to)) Raise(err::kFileAlreadyExists);
  tree_->files[to] = tree_->files.at(from);
  if (tree_->readOnly.count(from)) tree_->readOnly.insert(to);
  if (auto sparse = tree_->sizes.find(from); sparse != tree_->sizes.end())
    tree_->sizes[to] = sparse->second;
  Remove(*tree_, from);
}

void MemoryFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                bool overwrite) {
  const std::vector<std::string> from = Sources(source);
  const bool pattern = IsPattern(Leaf(Normalise(source).path));
  for (const std::string& file : from)
    CopyOne(file, Destination(destination, Leaf(file), pattern), overwrite);
}

void MemoryFileSystem::MoveFile(const std::string& source, const std::string& destination) {
  const std::vector<std::string> from = Sources(source);
  const bool pattern = IsPattern(Leaf(Normalise(source).path));
  for (const std::string& file : from) MoveOne(file, Destination(destination, Leaf(file), pattern));
}

void MemoryFileSystem::DeleteFile(const std::string& path, bool force) {
  const std::vector<std::string> files = Sources(path);
  if (!force)
    for (const std::string& file : files)
      if (tree_->readOnly.count(file)) Raise(err::kPermissionDenied);
  for (const std::string& file : files) Remove(*tree_, file);
}

platform::Ref<platform::File> MemoryFileSystem::GetFile(const std::string& path) {
  Name n = Normalise(path);
  if (n.path.empty() || n.folderOnly) Raise(err::kFileNotFound);
  if (!tree_->files.count(n.path)) {
    Raise(tree_->folders.count(Parent(n.path)) ? err::kFileNotFound : err::kPathNotFound);
  }
  return std::make_shared<MemoryFile>(tree_, std::move(n.path));
}

platform::Ref<platform::Folder> MemoryFileSystem::GetFolder(const std::string& path) {
  Name n = Normalise(path);
  if (n.path.empty() || !tree_->folders.count(n.path)) Raise(err::kPathNotFound);
  return std::make_shared<MemoryFolder>(tree_, std::move(n.path));
}

platform::Ref<platform::Folder> MemoryFileSystem::CreateFolder(const std::string& path) {
  Name n = Normalise(path);
  if (n.path.empty()) Raise(err::kBadFileName);
  if (tree_->folders.count(n.path) || tree_->files.count(n.path)) Raise(err::kFileAlreadyExists);
  if (!tree_->folders.count(Parent(n.path))) Raise(err::kPathNotFound);
  tree_->folders.insert(n.path);
  return std::make_shared<MemoryFolder>(tree_, std::move(n.path));
}

platform::Ref<platform::TextStream> MemoryFileSystem::OpenTextFile(const std::string& path,
                                                                   std::int32_t ioMode,
                                                                   bool create) {
  if (ioMode != platform::iomode::kForReading && ioMode != platform::iomode::kForWriting &&
      ioMode != platform::iomode::kForAppending)
    Raise(err::kInvalidCall);
  Name n = Normalise(path);
  if (n.path.empty()) Raise(create ? err::kBadFileName : err::kFileNotFound);
  const std::string& p = n.path;
  if (tree_->folders.count(p)) Raise(err::kPermissionDenied);
  if (n.folderOnly) Raise(err::kPathNotFound);
  if (!tree_->files.count(p)) {
    if (!tree_->folders.count(Parent(p))) Raise(err::kPathNotFound);
    if (!create) Raise(err::kFileNotFound);
    tree_->files[p];
  }
  if (ioMode == platform::iomode::kForWriting) {
    tree_->files[p].clear();
    tree_->sizes.erase(p);
  }
  return std::make_shared<MemoryStream>(tree_, std::move(n.path), ioMode);
}

}  // namespace zk_test
