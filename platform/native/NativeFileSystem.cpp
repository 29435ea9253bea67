#include "platform/native/NativeFileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/native/Errno.h"
#include "platform/native/FileOps.h"
#include "platform/native/NativeObjects.h"
#include "platform/native/NativeTextStream.h"
#include "platform/native/Paths.h"

namespace platform::native {
namespace {

// The files that CopyFile, MoveFile and DeleteFile work on: one named file,
// or every file of one folder that the wildcard of the last component
// matches, in byte order of their names.
struct Sources {
  std::string folder;
  std::vector<std::string> names;
  bool wildcard = false;

  std::string PathOf(const std::string& name) const { return Join(folder, name); }
};

Sources ResolveSources(const std::string& text) {
  if (text.empty()) Raise(err::kFileNotFound);
  NormalPath path = Normalise(text);
  Sources sources;
  sources.folder = ParentOf(path.abs);
  std::string name(LastComponent(path.abs));
  if (!path.folderOnly && HasWildcard(name)) {
    sources.wildcard = true;
    sources.names = ListFolder(sources.folder, Kind::kFile, name);
    if (sources.names.empty()) Raise(err::kFileNotFound);
    return sources;
  }
  const Kind kind = Probe(path.abs);
  if (kind == Kind::kMissing) RaiseFileMissing(path.abs);
  if (kind != Kind::kFile || path.folderOnly) Raise(err::kFileNotFound);
  sources.names.push_back(std::move(name));
  return sources;
}

// Where CopyFile and MoveFile put the file `name`: into the destination
// when it is a folder (it must be one when it ends in "/" or the source has
// a wildcard), else at the destination itself.
class Destination {
 public:
  Destination(const std::string& text, bool mustBeFolder) {
    if (text.empty()) Raise(err::kBadFileName);
    NormalPath path = Normalise(text);
    abs_ = std::move(path.abs);
    isFolder_ = Probe(abs_) == Kind::kFolder;
    if (!isFolder_ && (mustBeFolder || path.folderOnly)) Raise(err::kPathNotFound);
  }

  std::string For(const std::string& name) const { return isFolder_ ? Join(abs_, name) : abs_; }

 private:
  std::string abs_;
  bool isFolder_ = false;
};

// The one folder of CreateFolder and CreateFolderLevel: 0 with the folder
// made at `p.abs`, or the failure number.
std::int32_t MakeOneFolder(const std::string& path, NormalPath& p) noexcept {
  if (path.empty()) return err::kBadFileName;
  if (const std::int32_t failure = TryNormalise(path, p)) return failure;
  if (::mkdir(p.abs.c_str(), 0777) == 0) return 0;
  return FailureNumber(errno, Missing::kFolder);
}

class NativeFileSystem final : public FileSystem {
 public:
  PathSyntax Syntax() const override { return PathSyntax::Posix; }

  bool FileExists(const std::string& path) override {
    if (path.empty()) return false;
    NormalPath p = Normalise(path);
    return Probe(p.abs) == Kind::kFile && !p.folderOnly;
  }

  bool FolderExists(const std::string& path) override {
    if (path.empty()) return false;
    return Probe(Normalise(path).abs) == Kind::kFolder;
  }

  void CopyFile(const std::string& source, const std::string& destination,
                bool overwrite) override {
    const Sources sources = ResolveSources(source);
    const Destination to(destination, sources.wildcard);
    for (const std::string& name : sources.names) {
      CopyOne(sources.PathOf(name), to.For(name), overwrite);
    }
  }

  void MoveFile(const std::string& source, const std::string& destination) override {
    const Sources sources = ResolveSources(source);
    const Destination to(destination, sources.wildcard);
    for (const std::string& name : sources.names) {
      MoveOne(sources.PathOf(name), to.For(name));
    }
  }

  void DeleteFile(const std::string& path, bool force) override {
    const Sources sources = ResolveSources(path);
    // A read-only file among the matches refuses the whole delete before
    // any file goes.
    if (!force) {
      for (const std::string& name : sources.names) {
        if (IsReadOnly(sources.PathOf(name))) Raise(err::kPermissionDenied);
      }
    }
    for (const std::string& name : sources.names) DeleteOne(sources.PathOf(name), force);
  }

  Ref<File> GetFile(const std::string& path) override {
    if (path.empty()) Raise(err::kFileNotFound);
    NormalPath p = Normalise(path);
    const Kind kind = Probe(p.abs);
    if (kind == Kind::kMissing) RaiseFileMissing(p.abs);
    if (kind != Kind::kFile || p.folderOnly) Raise(err::kFileNotFound);
    return MakeFile(std::move(p.abs));
  }

  Ref<Folder> GetFolder(const std::string& path) override {
    if (path.empty()) Raise(err::kPathNotFound);
    NormalPath p = Normalise(path);
    if (Probe(p.abs) != Kind::kFolder) Raise(err::kPathNotFound);
    return MakeFolder(std::move(p.abs));
  }

  Ref<Folder> CreateFolder(const std::string& path) override {
    NormalPath p;
    if (const std::int32_t failure = MakeOneFolder(path, p)) Raise(failure);
    return MakeFolder(std::move(p.abs));
  }

  // The chain creation of the library asks for every level of a path, most
  // of which exist already: no exception on the way, one mkdir().
  std::int32_t CreateFolderLevel(const std::string& path) noexcept override {
    NormalPath p;
    return MakeOneFolder(path, p);
  }

  Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode, bool create) override {
    if (ioMode != iomode::kForReading && ioMode != iomode::kForWriting &&
        ioMode != iomode::kForAppending) {
      Raise(err::kInvalidCall);
    }
    if (path.empty()) Raise(create ? err::kBadFileName : err::kFileNotFound);
    NormalPath p = Normalise(path);
    if (p.folderOnly) {
      Raise(Probe(p.abs) == Kind::kFolder ? err::kPermissionDenied : err::kPathNotFound);
    }
    return OpenTextStream(p.abs, ioMode, create);
  }
};

}  // namespace

Ref<FileSystem> MakeFileSystem() { return std::make_shared<NativeFileSystem>(); }

}  // namespace platform::native
