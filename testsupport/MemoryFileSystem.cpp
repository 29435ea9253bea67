#include "testsupport/MemoryFileSystem.h"

#include <vector>

#include "platform/Failure.h"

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

class MemoryFile final : public platform::File {
 public:
  MemoryFile(std::shared_ptr<MemoryTree> tree, std::string path)
      : tree_(std::move(tree)), path_(std::move(path)) {}
  std::string Name() override { return Leaf(Need()); }
  std::string Path() override { return Need(); }
  std::string ShortName() override { return Name(); }
  std::string ShortPath() override { return Path(); }
  platform::DateTime DateCreated() override { return Need(), FixedDate(); }
  platform::DateTime DateLastModified() override { return Need(), FixedDate(); }
  std::int64_t Size() override { return static_cast<std::int64_t>(tree_->files.at(Need()).size()); }
  void Delete(bool) override { tree_->files.erase(Need()); }

 private:
  const std::string& Need() const {
    if (!tree_->files.count(path_)) Raise(err::kFileNotFound);
    return path_;
  }
  std::shared_ptr<MemoryTree> tree_;
  std::string path_;
};

class MemoryFolder final : public platform::Folder {
 public:
  MemoryFolder(std::shared_ptr<MemoryTree> tree, std::string path)
      : tree_(std::move(tree)), path_(std::move(path)) {}
  std::string Name() override { return Leaf(Need()); }
  std::string Path() override { return Need(); }
  std::string ShortName() override { return Name(); }
  std::string ShortPath() override { return Path(); }
  platform::DateTime DateCreated() override { return Need(), FixedDate(); }
  platform::DateTime DateLastModified() override { return Need(), FixedDate(); }
  std::int64_t Size() override {
    const std::string prefix = Prefix();
    std::int64_t total = 0;
    for (const auto& [path, bytes] : tree_->files)
      if (path.compare(0, prefix.size(), prefix) == 0)
        total += static_cast<std::int64_t>(bytes.size());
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
  const std::string& Need() const {
    if (!tree_->folders.count(path_)) Raise(err::kPathNotFound);
    return path_;
  }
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
  std::shared_ptr<MemoryTree> tree_;
  std::string path_;
};

class MemoryStream final : public platform::TextStream {
 public:
  MemoryStream(std::shared_ptr<MemoryTree> tree, std::string path, std::int32_t mode)
      : tree_(std::move(tree)), path_(std::move(path)), mode_(mode) {}
  void Close() override {
    Open();
    closed_ = true;
  }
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
    std::string line = b.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    if (closed_) Raise(err::kBadFileMode);
    auto it = tree_->files.find(path_);
    if (it == tree_->files.end()) Raise(err::kFileNotFound);
    return it->second;
  }
  const std::string& Readable() {
    std::string& b = Open();
    if (mode_ != platform::iomode::kForReading) Raise(err::kBadFileMode);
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
};

}  // namespace

std::string MemoryFileSystem::Normalise(const std::string& path) const {
  if (path.empty() || path.find('\0') != std::string::npos) Raise(err::kBadFileName);
  const std::string full = path.front() == '/' ? path : cwd_ + "/" + path;
  std::string out;
  for (char c : full)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool MemoryFileSystem::FileExists(const std::string& path) {
  if (path.empty()) return false;
  return tree_->files.count(Normalise(path)) != 0;
}

bool MemoryFileSystem::FolderExists(const std::string& path) {
  if (path.empty()) return false;
  return tree_->folders.count(Normalise(path)) != 0;
}

void MemoryFileSystem::CopyFile(const std::string& source, const std::string& destination,
                                bool overwrite) {
  const std::string from = Normalise(source), to = Normalise(destination);
  auto it = tree_->files.find(from);
  if (it == tree_->files.end()) Raise(err::kFileNotFound);
  if (from == to) Raise(err::kPermissionDenied);
  if (!tree_->folders.count(Parent(to))) Raise(err::kPathNotFound);
  if (tree_->folders.count(to)) Raise(err::kPermissionDenied);
  if (tree_->files.count(to) && !overwrite) Raise(err::kFileAlreadyExists);
  tree_->files[to] = it->second;
}

void MemoryFileSystem::MoveFile(const std::string& source, const std::string& destination) {
  const std::string from = Normalise(source), to = Normalise(destination);
  auto it = tree_->files.find(from);
  if (it == tree_->files.end()) Raise(err::kFileNotFound);
  if (tree_->files.count(to) || tree_->folders.count(to)) Raise(err::kFileAlreadyExists);
  if (!tree_->folders.count(Parent(to))) Raise(err::kPathNotFound);
  std::string bytes = it->second;
  tree_->files.emplace(to, std::move(bytes));
  tree_->files.erase(from);
}

void MemoryFileSystem::DeleteFile(const std::string& path, bool) {
  if (tree_->files.erase(Normalise(path)) == 0) Raise(err::kFileNotFound);
}

platform::Ref<platform::File> MemoryFileSystem::GetFile(const std::string& path) {
  std::string p = Normalise(path);
  if (!tree_->files.count(p)) Raise(err::kFileNotFound);
  return std::make_shared<MemoryFile>(tree_, std::move(p));
}

platform::Ref<platform::Folder> MemoryFileSystem::GetFolder(const std::string& path) {
  std::string p = Normalise(path);
  if (!tree_->folders.count(p)) Raise(err::kPathNotFound);
  return std::make_shared<MemoryFolder>(tree_, std::move(p));
}

platform::Ref<platform::Folder> MemoryFileSystem::CreateFolder(const std::string& path) {
  std::string p = Normalise(path);
  if (tree_->folders.count(p) || tree_->files.count(p)) Raise(err::kFileAlreadyExists);
  if (!tree_->folders.count(Parent(p))) Raise(err::kPathNotFound);
  tree_->folders.insert(p);
  return std::make_shared<MemoryFolder>(tree_, std::move(p));
}

platform::Ref<platform::TextStream> MemoryFileSystem::OpenTextFile(const std::string& path,
                                                                   std::int32_t ioMode,
                                                                   bool create) {
  if (ioMode != platform::iomode::kForReading && ioMode != platform::iomode::kForWriting &&
      ioMode != platform::iomode::kForAppending)
    Raise(err::kInvalidCall);
  std::string p = Normalise(path);
  if (tree_->folders.count(p)) Raise(err::kPermissionDenied);
  if (!tree_->files.count(p)) {
    if (!create) Raise(err::kFileNotFound);
    if (!tree_->folders.count(Parent(p))) Raise(err::kPathNotFound);
    tree_->files[p];
  }
  if (ioMode == platform::iomode::kForWriting) tree_->files[p].clear();
  return std::make_shared<MemoryStream>(tree_, std::move(p), ioMode);
}

}  // namespace zk_test
