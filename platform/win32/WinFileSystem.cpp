#include "platform/win32/WinFileSystem.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinObjects.h"
#include "platform/win32/WinPaths.h"
#include "platform/win32/WinTextStream.h"

namespace platform::win32 {
namespace {

// The files that CopyFile, MoveFile and DeleteFile work on: one named file,
// or every file of one folder that the wildcard of the last component
// matches. With a wildcard the folder is held for the whole operation.
struct Sources {
  std::wstring folder;
  std::vector<std::wstring> names;
  bool wildcard = false;
  std::optional<FolderHold> hold;

  std::wstring PathOf(const std::wstring& name) const { return Join(folder, name); }
};

void ResolveSources(const std::string& text, Sources& sources) {
  if (text.empty()) Raise(err::kFileNotFound);
  FullPath path = CheckedPath(text);
  sources.folder = ParentOf(path.full);
  std::wstring name = LastComponent(path.full);
  if (!path.folderOnly && HasWildcard(name)) {
    sources.wildcard = true;
    sources.hold.emplace(sources.folder);
    sources.names = ListFolder(sources.folder, Kind::kFile, name);
    if (sources.names.empty()) Raise(err::kFileNotFound);
    return;
  }
  const Kind kind = Probe(path.full);
  if (kind == Kind::kMissing) RaiseFileMissing(path.full);
  if (kind != Kind::kFile || path.folderOnly) Raise(err::kFileNotFound);
  // The name as given: the file system finds it without regard to case.
  sources.names.push_back(std::move(name));
}

// Where CopyFile and MoveFile put the file `name`: into the destination
// when it is a folder (it must be one when it ends in "\" or the source has
// a wildcard), else at the destination itself.
class Destination {
 public:
  Destination(const std::string& text, bool mustBeFolder) {
    if (text.empty()) Raise(err::kBadFileName);
    FullPath path = CheckedPath(text);
    full_ = std::move(path.full);
    isFolder_ = Probe(full_) == Kind::kFolder;
    if (!isFolder_ && (mustBeFolder || path.folderOnly)) RaiseError(ERROR_PATH_NOT_FOUND, full_);
  }

  std::wstring For(const std::wstring& name) const { return isFolder_ ? Join(full_, name) : full_; }

 private:
  std::wstring full_;
  bool isFolder_ = false;
};

// The one folder of CreateFolder and CreateFolderLevel: 0 with the folder
// made at `p.full`, or the failure number.
std::int32_t MakeOneFolder(const std::string& path, FullPath& p) noexcept {
  if (path.empty()) return err::kBadFileName;
  try {
    p = CheckedPath(path);
    // A device is no folder to make.
    if (IsDevicePath(p.full)) return err::kBadFileName;
    if (IsRoot(p.full)) {
      if (Probe(p.full) == Kind::kFolder) return err::kFileAlreadyExists;
      return ErrorNumber(ERROR_PATH_NOT_FOUND, p.full);
    }
    if (CreateDirectoryW(ApiPath(p.full).c_str(), nullptr)) return 0;
    return ErrorNumber(GetLastError(), p.full);
  } catch (...) {
    return CurrentFailure().Number();
  }
}

class WinFileSystem final : public FileSystem {
 public:
  PathSyntax Syntax() const override { return PathSyntax::Windows; }

  bool FileExists(const std::string& path) override {
    if (path.empty()) return false;
    FullPath p = CheckedPath(path);
    return !p.folderOnly && Probe(p.full) == Kind::kFile;
  }

  bool FolderExists(const std::string& path) override {
    if (path.empty()) return false;
    return Probe(CheckedPath(path).full) == Kind::kFolder;
  }

  void CopyFile(const std::string& source, const std::string& destination,
                bool overwrite) override {
    Sources sources;
    ResolveSources(source, sources);
    const Destination to(destination, sources.wildcard);
    for (const std::wstring& name : sources.names) {
      CopyOne(sources.PathOf(name), to.For(name), overwrite);
    }
  }

  void MoveFile(const std::string& source, const std::string& destination) override {
    Sources sources;
    ResolveSources(source, sources);
    const Destination to(destination, sources.wildcard);
    for (const std::wstring& name : sources.names) {
      MoveOne(sources.PathOf(name), to.For(name));
    }
  }

  void DeleteFile(const std::string& path, bool force) override {
    Sources sources;
    ResolveSources(path, sources);
    // A read-only file among the matches refuses the whole delete before
    // any file goes.
    if (!force) {
      for (const std::wstring& name : sources.names) {
        if (IsReadOnly(sources.PathOf(name))) Raise(err::kPermissionDenied);
      }
    }
    for (const std::wstring& name : sources.names) DeleteOne(sources.PathOf(name), force);
  }

  Ref<File> GetFile(const std::string& path) override {
    if (path.empty()) Raise(err::kFileNotFound);
    FullPath p = CheckedPath(path);
    const Kind kind = Probe(p.full);
    if (kind == Kind::kMissing) RaiseFileMissing(p.full);
    if (kind != Kind::kFile || p.folderOnly) Raise(err::kFileNotFound);
    return MakeFile(std::move(p.full));
  }

  Ref<Folder> GetFolder(const std::string& path) override {
    if (path.empty()) Raise(err::kPathNotFound);
    FullPath p = CheckedPath(path);
    if (Probe(p.full) != Kind::kFolder) RaiseError(ERROR_PATH_NOT_FOUND, p.full);
    return MakeFolder(std::move(p.full));
  }

  Ref<Folder> CreateFolder(const std::string& path) override {
    FullPath p;
    if (const std::int32_t failure = MakeOneFolder(path, p)) Raise(failure);
    return MakeFolder(std::move(p.full));
  }

  // The chain creation of the library asks for every level of a path, most
  // of which exist already: no exception on the way, one
  // CreateDirectoryW.
  std::int32_t CreateFolderLevel(const std::string& path) noexcept override {
    FullPath p;
    return MakeOneFolder(path, p);
  }

  Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode, bool create) override {
    if (ioMode != iomode::kForReading && ioMode != iomode::kForWriting &&
        ioMode != iomode::kForAppending) {
      Raise(err::kInvalidCall);
    }
    if (path.empty()) Raise(create ? err::kBadFileName : err::kFileNotFound);
    FullPath p = CheckedPath(path);
    if (p.folderOnly) {
      if (Probe(p.full) == Kind::kFolder) Raise(err::kPermissionDenied);
      RaiseError(ERROR_PATH_NOT_FOUND, p.full);
    }
    return OpenTextStream(p.full, ioMode, create);
  }

  // The drives (WinDrives.h), written once in the core.
  bool DriveExists(const std::string& spec) override {
    return core::DriveExists(win32::Drives(), spec);
  }
  Ref<platform::Drive> GetDrive(const std::string& spec) override {
    return core::GetDrive(win32::Drives(), spec);
  }
  Ref<DriveCollection> Drives() override { return core::ListDrives(win32::Drives()); }
};

}  // namespace

Ref<FileSystem> MakeFileSystem() { return std::make_shared<WinFileSystem>(); }

}  // namespace platform::win32
