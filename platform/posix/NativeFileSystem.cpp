#include "platform/posix/NativeFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/Errno.h"
#include "platform/posix/Fd.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/NativeObjects.h"
#include "platform/posix/NativeTextStream.h"
#include "platform/posix/Paths.h"
#include "platform/posix/Resolve.h"

namespace platform::posix {
namespace {

// The files that CopyFile, MoveFile and DeleteFile work on: one named file,
// or every file of one folder that the wildcard of the last component
// matches, in byte order of their names. The folder is opened once and
// every name is reached relative to its descriptor, so a folder swapped for
// another (or for a link) after the resolution redirects nothing.
struct Sources {
  UniqueFd folder;
  std::vector<std::string> names;
  bool wildcard = false;
};

Sources ResolveSources(const std::string& text) {
  if (text.empty()) Raise(err::kFileNotFound);
  NormalPath path = Normalise(text);
  std::string name(LastComponent(path.abs));
  Sources sources;
  const bool wildcard = !path.folderOnly && HasWildcard(name);
  sources.folder = OpenFolderOnce(ParentOf(path.abs), wildcard ? Access::kList : Access::kEntries);
  if (path.folderOnly || name.empty()) Raise(err::kFileNotFound);  // names a folder only
  if (wildcard) {
    sources.wildcard = true;
    sources.names = ListFolderAt(sources.folder.Get(), Kind::kFile, name);
    if (sources.names.empty()) Raise(err::kFileNotFound);
    return sources;
  }
  // Checked here, before the destination is looked at, and again by the
  // operation itself.
  struct stat st;
  if (::fstatat(sources.folder.Get(), name.c_str(), &st, 0) != 0) {
    int e = errno;
    if (e == ENOENT) Raise(err::kFileNotFound);
    RaiseErrno(e);
  }
  if (!S_ISREG(st.st_mode)) Raise(err::kFileNotFound);
  sources.names.push_back(std::move(name));
  return sources;
}

// Where CopyFile and MoveFile put the file `name`: into the destination
// when it is a folder (it must be one when it ends in "/" or the source has
// a wildcard), else at the destination itself. Either folder is opened
// once, here.
class Destination {
 public:
  Destination(const std::string& text, bool mustBeFolder) {
    if (text.empty()) Raise(err::kBadFileName);
    NormalPath path = Normalise(text);
    if (path.abs == "/") {
      folder_ = OpenFolderOnce(path.abs, Access::kEntries);
      return;
    }
    // The folder that holds the destination is opened once; the
    // destination's name is then looked up in it, once.
    UniqueFd holder = OpenFolderOnce(ParentOf(path.abs), Access::kEntries);
    std::string name(LastComponent(path.abs));
    if (TryOpenSubfolder(holder.Get(), name, Access::kEntries, folder_)) return;
    if (mustBeFolder || path.folderOnly) Raise(err::kPathNotFound);
    folder_ = std::move(holder);
    name_ = std::move(name);
  }

  int Folder() const noexcept { return folder_.Get(); }
  const std::string& For(const std::string& name) const { return name_.empty() ? name : name_; }

 private:
  UniqueFd folder_;
  std::string name_;  // the destination's own name, where it is not a folder
};

// The one folder of CreateFolder and CreateFolderLevel: 0 with the folder
// made at `p.abs`, or the failure number.
// The folder that holds the new one is resolved as every folder an
// operation changes (Resolve.h): a link on the way is followed only when
// the trust rule allows it. mkdirat never follows the last component, so a
// link there (dangling or not) is 58. A name that is there already is 58
// before anything is resolved: nothing is made for it.
std::int32_t MakeOneFolder(const std::string& path, NormalPath& p) noexcept {
  if (path.empty()) return err::kBadFileName;
  if (const std::int32_t failure = TryNormalise(path, p)) return failure;
  if (p.abs == "/") return err::kFileAlreadyExists;
  // Most levels the chain walk asks for are there already: a look (which
  // follows links, as FileExists does, and changes nothing) answers those
  // with 58 at the cost of one stat, as mkdir() would. Below a level this
  // thread has just made, nothing is there yet: no look. (The look only
  // saves work; leaving it out is never wrong.)
  thread_local std::string lastMade;
  try {
    const std::string holderPath = ParentOf(p.abs);
    struct stat st;
    if (holderPath != lastMade && ::stat(p.abs.c_str(), &st) == 0) return err::kFileAlreadyExists;
    UniqueFd holder;
    if (!TryResolveFolder(AT_FDCWD, holderPath, Access::kEntries, holder)) {
      return err::kPathNotFound;
    }
    if (::mkdirat(holder.Get(), std::string(LastComponent(p.abs)).c_str(), 0777) == 0) {
      lastMade = p.abs;
      return 0;
    }
    return FailureNumber(errno, Missing::kFolder);
  } catch (...) {
    return CurrentFailure().Number();
  }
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
      CopyAt(sources.folder.Get(), name, to.Folder(), to.For(name), overwrite);
    }
  }

  void MoveFile(const std::string& source, const std::string& destination) override {
    const Sources sources = ResolveSources(source);
    const Destination to(destination, sources.wildcard);
    for (const std::string& name : sources.names) {
      MoveAt(sources.folder.Get(), name, to.Folder(), to.For(name));
    }
  }

  void DeleteFile(const std::string& path, bool force) override {
    const Sources sources = ResolveSources(path);
    if (sources.wildcard) {
      DeleteMatchesAt(sources.folder.Get(), sources.names, force);
    } else {
      DeleteAt(sources.folder.Get(), sources.names.front(), force);
    }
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

}  // namespace platform::posix
