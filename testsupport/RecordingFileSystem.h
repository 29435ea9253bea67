/// \file
/// A file-system component for tests that records every call with its
/// arguments and answers from a script: the files, folders and streams that
/// "exist", and the failures to raise by call. In Windows or POSIX syntax.
/// It touches no file and needs no test framework (the fuzz targets use it).
///
///   - FileExists / FolderExists: true for a scripted file or folder.
///   - GetFile / GetFolder: the scripted object, or 53 / 76.
///   - CreateFolder: `createFailure` when set, else a folder for the path
///     (the scripted one if there is one); the folder list is left as it is.
///   - OpenTextFile: the scripted stream, or 53.
///   - CopyFile, MoveFile, DeleteFile: recorded only.
///   - DriveExists / GetDrive: true for, or the scripted drive of, a drive name
///     scripted in `drives`, else false / 68; Drives: every scripted drive.
/// Every member records its call first, then calls `raise` (when set), which
/// may throw to fail that call; it can look at calls.back() to pick one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"
#include "platform/core/PathText.h"
#include "testsupport/FileSystemDouble.h"

namespace zk_test {

using platform::DateTime;
using platform::Failure;
using platform::Ref;

/// One call of the component: the member and its arguments as text (booleans
/// "True" / "False", numbers in decimal).
struct Call {
  std::string member;
  std::vector<std::string> args;
  bool operator==(const Call&) const = default;
};

template <class T>
struct ScriptedCollection final : platform::Collection<T> {
  std::vector<Ref<T>> items;
  std::int32_t Count() override { return static_cast<std::int32_t>(items.size()); }
  Ref<T> Item(std::int32_t i) override {
    if (i < 0 || i >= Count()) platform::Raise(platform::err::kInvalidCall);
    return items[static_cast<std::size_t>(i)];
  }
};

/// A file whose every member fails with `failure` while it is set. The
/// members read are recorded in order.
struct ScriptedFile final : FileDouble {
  std::string name, path;
  std::int64_t size = 0;
  DateTime created{}, modified{};
  std::optional<Failure> failure;
  std::vector<std::string> reads;
  int deletes = 0;
  bool lastForce = true;

  void Enter(const char* member) {
    reads.emplace_back(member);
    if (failure) throw *failure;
  }
  std::string Name() override { return Enter("Name"), name; }
  std::string Path() override { return Enter("Path"), path; }
  std::string ShortName() override { return Enter("ShortName"), name; }
  std::string ShortPath() override { return Enter("ShortPath"), path; }
  DateTime DateCreated() override { return Enter("DateCreated"), created; }
  DateTime DateLastModified() override { return Enter("DateLastModified"), modified; }
  std::int64_t Size() override { return Enter("Size"), size; }
  void Delete(bool force) override {
    Enter("Delete");
    ++deletes;
    lastForce = force;
  }
  Ref<platform::Drive> drive;  // what Drive() gives
  Ref<platform::Drive> Drive() override { return Enter("Drive"), drive; }
  /// Attributes and the reads beside them.
  std::int32_t attributes = 0;
  DateTime accessed{};
  std::string type;
  Ref<platform::Folder> parent;
  std::int32_t Attributes() override { return Enter("Attributes"), attributes; }
  void SetAttributes(std::int32_t value) override {
    Enter("SetAttributes");
    attributes = value;
  }
  DateTime DateLastAccessed() override { return Enter("DateLastAccessed"), accessed; }
  std::string Type() override { return Enter("Type"), type; }
  Ref<platform::Folder> ParentFolder() override { return Enter("ParentFolder"), parent; }
};

struct ScriptedFolder final : FolderDouble {
  std::string name, path;
  std::int64_t size = 0;
  DateTime created{}, modified{};
  bool root = false;
  std::vector<Ref<platform::File>> files;
  std::vector<Ref<platform::Folder>> subFolders;
  Ref<platform::Folder> parent;
  std::optional<Failure> filesFailure;  // Files fails with it

  std::string Name() override { return name; }
  std::string Path() override { return path; }
  std::string ShortName() override { return name; }
  std::string ShortPath() override { return path; }
  DateTime DateCreated() override { return created; }
  DateTime DateLastModified() override { return modified; }
  std::int64_t Size() override { return size; }
  Ref<platform::FileCollection> Files() override {
    if (filesFailure) throw *filesFailure;
    auto c = std::make_shared<ScriptedCollection<platform::File>>();
    c->items = files;
    return c;
  }
  Ref<platform::FolderCollection> SubFolders() override {
    auto c = std::make_shared<ScriptedCollection<platform::Folder>>();
    c->items = subFolders;
    return c;
  }
  Ref<platform::Folder> ParentFolder() override { return parent; }
  bool IsRootFolder() override { return root; }
  Ref<platform::Drive> drive;  // what Drive() gives
  Ref<platform::Drive> Drive() override { return drive; }
  /// Attributes and the reads beside them; each fails with `failure` while
  /// it is set.
  std::int32_t attributes = platform::attr::kDirectory;
  DateTime accessed{};
  std::string type;
  std::optional<Failure> failure;
  std::int32_t Attributes() override { return Check(), attributes; }
  void SetAttributes(std::int32_t value) override {
    Check();
    attributes = value;
  }
  DateTime DateLastAccessed() override { return Check(), accessed; }
  std::string Type() override { return Check(), type; }
  void Check() const {
    if (failure) throw *failure;
  }
};

/// A drive whose every member fails with `failure` while it is set. The
/// members read are recorded in order.
struct ScriptedDrive final : platform::Drive {
  std::int64_t available = 0, free = 0, total = 0;
  std::string letter, fileSystem, path, shareName, volumeName;
  std::int32_t type = platform::drivetype::kFixed;
  std::int32_t serial = 0;
  bool ready = true;
  Ref<platform::Folder> root;
  std::optional<Failure> failure;
  std::vector<std::string> reads;

  void Enter(const char* member) {
    reads.emplace_back(member);
    if (failure) throw *failure;
  }
  std::int64_t AvailableSpace() override { return Enter("AvailableSpace"), available; }
  std::int64_t FreeSpace() override { return Enter("FreeSpace"), free; }
  std::int64_t TotalSize() override { return Enter("TotalSize"), total; }
  std::string DriveLetter() override { return Enter("DriveLetter"), letter; }
  std::int32_t DriveType() override { return Enter("DriveType"), type; }
  std::string FileSystem() override { return Enter("FileSystem"), fileSystem; }
  bool IsReady() override { return Enter("IsReady"), ready; }
  std::string Path() override { return Enter("Path"), path; }
  Ref<platform::Folder> RootFolder() override { return Enter("RootFolder"), root; }
  std::int32_t SerialNumber() override { return Enter("SerialNumber"), serial; }
  std::string ShareName() override { return Enter("ShareName"), shareName; }
  std::string VolumeName() override { return Enter("VolumeName"), volumeName; }
};

struct ScriptedDriveCollection final : platform::DriveCollection {
  std::vector<std::pair<std::string, Ref<platform::Drive>>> items;  // by drive name
  std::int32_t Count() override { return static_cast<std::int32_t>(items.size()); }
  Ref<platform::Drive> Item(std::int32_t i) override {
    if (i < 0 || i >= Count()) platform::Raise(platform::err::kInvalidCall);
    return items[static_cast<std::size_t>(i)].second;
  }
  Ref<platform::Drive> Item(const std::string& name) override {
    for (const auto& [driveName, drive] : items) {
      if (driveName == name) return drive;
    }
    platform::Raise(platform::err::kDeviceUnavailable);
  }
};

/// A stream over scripted lines. After `failAfter` lines the member named by
/// `failIn` fails with `readFailure`, and keeps failing.
struct ScriptedStream final : platform::TextStream {
  std::vector<std::string> lines;
  bool endless = false;  // never at the end; ReadLine gives "line N"
  std::optional<std::size_t> failAfter;
  enum { InAtEndOfStream, InReadLine } failIn = InReadLine;
  Failure readFailure{platform::err::kPathFileAccess};
  std::optional<Failure> writeLineFailure, blankLinesFailure, writeFailure, closeFailure;
  std::string written;
  std::size_t next = 0;
  int closes = 0;

  bool Failing(decltype(failIn) where) const {
    return failAfter && next >= *failAfter && failIn == where;
  }
  void Close() override {
    ++closes;
    if (closeFailure) throw *closeFailure;
  }
  bool AtEndOfLine() override { return false; }
  bool AtEndOfStream() override {
    if (Failing(InAtEndOfStream)) throw readFailure;
    return !endless && next >= lines.size();
  }
  std::string ReadLine() override {
    if (Failing(InReadLine)) throw readFailure;
    if (endless) return "line " + std::to_string(++next);
    if (next >= lines.size()) platform::Raise(platform::err::kInputPastEnd);
    return lines[next++];
  }
  std::string ReadAll() override { platform::Raise(platform::err::kInvalidCall); }
  void Write(const std::string& text) override {
    if (writeFailure) throw *writeFailure;
    written += text;
  }
  void WriteLine(const std::string& text) override {
    if (writeLineFailure) throw *writeLineFailure;
    written += text + "\r\n";
  }
  void WriteBlankLines(std::int32_t n) override {
    if (blankLinesFailure) throw *blankLinesFailure;
    for (int i = 0; i < n; ++i) written += "\r\n";
  }
  /// The members the window does not use.
  std::string Read(std::int32_t) override { platform::Raise(platform::err::kInvalidCall); }
  void Skip(std::int32_t) override { platform::Raise(platform::err::kInvalidCall); }
  void SkipLine() override { platform::Raise(platform::err::kInvalidCall); }
  std::int32_t Line() override { platform::Raise(platform::err::kInvalidCall); }
  std::int32_t Column() override { platform::Raise(platform::err::kInvalidCall); }
};

/// One OpenTextFile call, for comparing with what a test expects.
struct Open {
  std::string path;
  std::int32_t mode;
  bool create;
  bool operator==(const Open&) const = default;
};

class RecordingFileSystem final : public FileSystemDouble {
 public:
  explicit RecordingFileSystem(platform::PathSyntax syntax = platform::PathSyntax::Windows)
      : syntax_(syntax) {}

  std::vector<Call> calls;
  std::map<std::string, Ref<ScriptedFile>> files;
  std::map<std::string, Ref<ScriptedFolder>> folders;
  std::map<std::string, Ref<ScriptedStream>> streams;
  std::function<void()> raise;           // called by every member after recording
  std::optional<Failure> createFailure;  // CreateFolder fails with it

  /// Scripted objects; the name defaults to the path.
  Ref<ScriptedFile> AddFile(const std::string& path, std::string name = {}) {
    auto f = std::make_shared<ScriptedFile>();
    f->path = path;
    f->name = name.empty() ? path : std::move(name);
    return files[path] = f;
  }
  Ref<ScriptedFolder> AddFolder(const std::string& path, std::optional<std::string> name = {}) {
    auto f = std::make_shared<ScriptedFolder>();
    f->path = path;
    f->name = name ? std::move(*name) : path;
    return folders[path] = f;
  }
  Ref<ScriptedStream> AddStream(const std::string& path) {
    return streams[path] = std::make_shared<ScriptedStream>();
  }
  std::map<std::string, Ref<ScriptedDrive>> drives;  // by drive name
  /// A scripted drive; its path defaults to the drive name.
  Ref<ScriptedDrive> AddDrive(const std::string& driveName) {
    auto d = std::make_shared<ScriptedDrive>();
    d->path = driveName;
    return drives[driveName] = d;
  }

  /// The first argument of every call of `member`, in order.
  std::vector<std::string> PathsOf(const std::string& member) const {
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.member == member) out.push_back(c.args[0]);
    return out;
  }
  /// The paths CreateFolder was asked for, in order.
  std::vector<std::string> Created() const { return PathsOf("CreateFolder"); }
  /// The OpenTextFile calls, in order.
  std::vector<Open> Opens() const {
    std::vector<Open> out;
    for (const Call& c : calls)
      if (c.member == "OpenTextFile")
        out.push_back({c.args[0], std::stoi(c.args[1]), c.args[2] == "True"});
    return out;
  }
  /// The paths of GetFile, GetFolder, FileExists and FolderExists, in order.
  std::vector<std::string> Asked() const {
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.member == "GetFile" || c.member == "GetFolder" || c.member == "FileExists" ||
          c.member == "FolderExists")
        out.push_back(c.args[0]);
    return out;
  }

  platform::PathSyntax Syntax() const override { return syntax_; }
  bool FileExists(const std::string& p) override {
    return Record("FileExists", {p}), files.count(p) > 0;
  }
  bool FolderExists(const std::string& p) override {
    return Record("FolderExists", {p}), folders.count(p) > 0;
  }
  void CopyFile(const std::string& s, const std::string& d, bool o) override {
    Record("CopyFile", {s, d, Bool(o)});
  }
  void MoveFile(const std::string& s, const std::string& d) override { Record("MoveFile", {s, d}); }
  void DeleteFile(const std::string& p, bool f) override { Record("DeleteFile", {p, Bool(f)}); }
  Ref<platform::File> GetFile(const std::string& p) override {
    Record("GetFile", {p});
    if (auto it = files.find(p); it != files.end()) return it->second;
    platform::Raise(platform::err::kFileNotFound);
  }
  Ref<platform::Folder> GetFolder(const std::string& p) override {
    Record("GetFolder", {p});
    if (auto it = folders.find(p); it != folders.end()) return it->second;
    platform::Raise(platform::err::kPathNotFound);
  }
  Ref<platform::Folder> CreateFolder(const std::string& p) override {
    Record("CreateFolder", {p});
    if (createFailure) throw *createFailure;
    if (auto it = folders.find(p); it != folders.end()) return it->second;
    auto f = std::make_shared<ScriptedFolder>();
    f->name = f->path = p;
    return f;
  }
  using platform::FileSystem::OpenTextFile;
  Ref<platform::TextStream> OpenTextFile(const std::string& p, std::int32_t mode,
                                         bool create) override {
    Record("OpenTextFile", {p, std::to_string(mode), Bool(create)});
    if (auto it = streams.find(p); it != streams.end()) return it->second;
    platform::Raise(platform::err::kFileNotFound);
  }
  bool DriveExists(const std::string& driveName) override {
    return Record("DriveExists", {driveName}), drives.count(driveName) > 0;
  }
  Ref<platform::Drive> GetDrive(const std::string& driveName) override {
    Record("GetDrive", {driveName});
    if (auto it = drives.find(driveName); it != drives.end()) return it->second;
    platform::Raise(platform::err::kDeviceUnavailable);
  }
  Ref<platform::DriveCollection> Drives() override {
    Record("Drives", {});
    auto c = std::make_shared<ScriptedDriveCollection>();
    c->items.assign(drives.begin(), drives.end());
    return c;
  }

  /// Folders as trees: recorded only.
  void DeleteFolder(const std::string& p, bool f) override { Record("DeleteFolder", {p, Bool(f)}); }
  void CopyFolder(const std::string& s, const std::string& d, bool o) override {
    Record("CopyFolder", {s, d, Bool(o)});
  }
  void MoveFolder(const std::string& s, const std::string& d) override {
    Record("MoveFolder", {s, d});
  }

  /// The path texts answer as FileSystem's defaults do, GetAbsolutePathName
  /// against `currentDirectory`; GetSpecialFolder gives the scripted folder
  /// whose path is `specialFolders[folder]` (else 5); GetFileVersion gives
  /// `versions[path]` for a scripted file (else 53).
  std::string currentDirectory = R"(D:\work)";
  std::map<std::int32_t, std::string> specialFolders;
  std::map<std::string, std::string> versions;

  std::string BuildPath(const std::string& p, const std::string& n) override {
    return Record("BuildPath", {p, n}), FileSystem::BuildPath(p, n);
  }
  std::string GetAbsolutePathName(const std::string& p) override {
    Record("GetAbsolutePathName", {p});
    return platform::core::pathtext::GetAbsolutePathName(syntax_, p, currentDirectory);
  }
  std::string GetBaseName(const std::string& p) override {
    return Record("GetBaseName", {p}), FileSystem::GetBaseName(p);
  }
  std::string GetExtensionName(const std::string& p) override {
    return Record("GetExtensionName", {p}), FileSystem::GetExtensionName(p);
  }
  std::string GetFileName(const std::string& p) override {
    return Record("GetFileName", {p}), FileSystem::GetFileName(p);
  }
  std::string GetParentFolderName(const std::string& p) override {
    return Record("GetParentFolderName", {p}), FileSystem::GetParentFolderName(p);
  }
  std::string GetDriveName(const std::string& p) override {
    return Record("GetDriveName", {p}), FileSystem::GetDriveName(p);
  }
  std::string GetTempName() override {
    return Record("GetTempName", {}), FileSystem::GetTempName();
  }
  Ref<platform::Folder> GetSpecialFolder(std::int32_t folder) override {
    Record("GetSpecialFolder", {std::to_string(folder)});
    const auto path = specialFolders.find(folder);
    if (path == specialFolders.end()) platform::Raise(platform::err::kInvalidCall);
    if (auto it = folders.find(path->second); it != folders.end()) return it->second;
    platform::Raise(platform::err::kPathNotFound);
  }
  std::string GetFileVersion(const std::string& p) override {
    Record("GetFileVersion", {p});
    if (files.count(p) == 0) platform::Raise(platform::err::kFileNotFound);
    const auto it = versions.find(p);
    return it == versions.end() ? std::string() : it->second;
  }

 private:
  static std::string Bool(bool b) { return b ? "True" : "False"; }
  void Record(const char* member, std::vector<std::string> args) {
    calls.push_back({member, std::move(args)});
    if (raise) raise();
  }

  platform::PathSyntax syntax_;
};

}  // namespace zk_test
