// A file-system component of scripted objects, for the cases that real files
// cannot show on demand: a read that fails half-way, a stream that never
// ends, a write or close that fails, a file that goes away between reads.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace wtest {

using platform::DateTime;
using platform::Failure;
using platform::Ref;

// All getters go through Read, so logging and the scripted failure are handled in one place.
struct FakeFile final : platform::File {
  std::string name, path;
  DateTime created{}, modified{};
  std::optional<Failure> failure;  // every read fails with it
  std::vector<std::string> reads;  // the members read, in order

  std::string Read(const char* member, std::string value) {
    // Logged before the throw, so a read that fails still appears in the list.
    reads.emplace_back(member);
    if (failure) throw *failure;
    return value;
  }
  DateTime ReadDate(const char* member, DateTime value) {
    // Called only for its log entry and its possible throw; the empty string it returns is
    // dropped.
    Read(member, {});
    return value;
  }
  std::string Name() override { return Read("Name", name); }
  std::string Path() override { return Read("Path", path); }
  std::string ShortName() override { return Read("ShortName", name); }
  std::string ShortPath() override { return Read("ShortPath", path); }
  DateTime DateCreated() override { return ReadDate("DateCreated", created); }
  DateTime DateLastModified() override { return ReadDate("DateLastModified", modified); }
  // The comma operator runs Read for its effects, then yields 0 as the size.
  std::int64_t Size() override { return Read("Size", {}), 0; }
  void Delete(bool) override { platform::Raise(platform::err::kInvalidCall); }
};

// Indexes start at zero: with two items, 0 and 1 are valid, while -1 and 2 raise.
struct FakeFiles final : platform::FileCollection {
  std::vector<Ref<platform::File>> items;
  std::int32_t Count() override { return static_cast<std::int32_t>(items.size()); }
  Ref<platform::File> Item(std::int32_t i) override {
    if (i < 0 || i >= Count()) platform::Raise(platform::err::kInvalidCall);
    return items[static_cast<size_t>(i)];
  }
};

// Unlike FakeFile, its property reads are neither logged nor able to fail; only Files has a
// scripted failure, and SubFolders raises every time.
struct FakeFolder final : platform::Folder {
  std::string name, path;
  DateTime created{}, modified{};
  bool root = false;
  std::vector<Ref<platform::File>> files;
  std::optional<Failure> filesFailure;  // Files fails with it

  std::string Name() override { return name; }
  std::string Path() override { return path; }
  std::string ShortName() override { return name; }
  std::string ShortPath() override { return path; }
  DateTime DateCreated() override { return created; }
  DateTime DateLastModified() override { return modified; }
  std::int64_t Size() override { return 0; }
  Ref<platform::FileCollection> Files() override {
    if (filesFailure) throw *filesFailure;
    // Each call hands out a new collection with its own copy of the list. Changing files later
    // does not alter a collection already given out, though both share the file objects.
    auto c = std::make_shared<FakeFiles>();
    c->items = files;
    return c;
  }
  Ref<platform::FolderCollection> SubFolders() override {
    platform::Raise(platform::err::kInvalidCall);
  }
  // Null for every folder, whatever root says.
  Ref<platform::Folder> ParentFolder() override { return nullptr; }
  bool IsRootFolder() override { return root; }
};

// A stream over scripted lines. `failAfter` lines are read, then the member
// named by `failIn` fails with `readFailure`, and keeps failing.
struct FakeStream final : platform::TextStream {
  std::vector<std::string> lines;
  bool endless = false;  // never at the end; ReadLine gives "line N"
  // Unset means no read failure. With lines a, b, c, failAfter 1 and InReadLine, the first
  // ReadLine gives a and the second throws.
  std::optional<size_t> failAfter;
  enum { InAtEndOfStream, InReadLine } failIn = InReadLine;
  Failure readFailure{platform::err::kPathFileAccess};
  std::optional<Failure> writeLineFailure, blankLinesFailure, writeFailure, closeFailure;
  std::string written;
  // Counts the lines read so far; it is the index into lines, the number in an endless line and
  // the value compared with failAfter.
  size_t next = 0;
  int closes = 0;

  // A failing read leaves next unchanged, so the condition stays true on later calls. A failAfter
  // of 0 makes the very first call fail.
  bool Failing(decltype(failIn) where) const {
    return failAfter && next >= *failAfter && failIn == where;
  }
  void Close() override {
    // Counted before the throw, so a test can see that a failing close was attempted.
    ++closes;
    if (closeFailure) throw *closeFailure;
  }
  bool AtEndOfLine() override { return false; }
  bool AtEndOfStream() override {
    // Checked before the end test: if failAfter equals the number of lines, the caller gets the
    // failure and not a normal end.
    if (Failing(InAtEndOfStream)) throw readFailure;
    return !endless && next >= lines.size();
  }
  std::string ReadLine() override {
    // Comes ahead of the endless case, so an endless stream can also break off.
    if (Failing(InReadLine)) throw readFailure;
    if (endless) return "line " + std::to_string(++next);
    if (next >= lines.size()) platform::Raise(platform::err::kInputPastEnd);
    return lines[next++];
  }
  std::string ReadAll() override { platform::Raise(platform::err::kInvalidCall); }
  void Write(const std::string& text) override {
    // Thrown before anything is appended, so written holds only the text of writes that succeeded.
    // The other two write methods keep the same order.
    if (writeFailure) throw *writeFailure;
    written += text;
  }
  void WriteLine(const std::string& text) override {
    if (writeLineFailure) throw *writeLineFailure;
    written += text + "\r\n";
  }
  void WriteBlankLines(std::int32_t n) override {
    if (blankLinesFailure) throw *blankLinesFailure;
    // A count of zero or less adds nothing.
    for (int i = 0; i < n; ++i) written += "\r\n";
  }
};

// Paths name scripted objects; anything else does not exist. POSIX syntax.
class FakeComponent final : public platform::FileSystem {
 public:
  // The maps share their objects with the caller, so a test can still change a file, folder or
  // stream after adding it.
  std::map<std::string, Ref<FakeFile>> files;
  std::map<std::string, Ref<FakeFolder>> folders;
  std::map<std::string, Ref<FakeStream>> streams;
  struct Open {
    std::string path;
    std::int32_t mode;
    bool create;
    // Memberwise comparison, so a path, mode and create flag can be checked together.
    bool operator==(const Open&) const = default;
  };
  std::vector<Open> opens;
  std::vector<std::string> asked;  // paths of GetFile/GetFolder/...Exists, in order

  platform::PathSyntax Syntax() const override { return platform::PathSyntax::Posix; }
  // The comma operator logs the path first, then answers from files alone; a path known only as a
  // folder gives false.
  bool FileExists(const std::string& p) override { return asked.push_back(p), files.count(p) > 0; }
  bool FolderExists(const std::string& p) override {
    return asked.push_back(p), folders.count(p) > 0;
  }
  // Copy, move and delete succeed without effect: the maps stay as they were and nothing is
  // logged.
  void CopyFile(const std::string&, const std::string&, bool) override {}
  void MoveFile(const std::string&, const std::string&) override {}
  void DeleteFile(const std::string&, bool) override {}
  Ref<platform::File> GetFile(const std::string& p) override {
    // Logged before the lookup, so paths that are not found, the empty one included, are recorded
    // too.
    asked.push_back(p);
    if (auto it = files.find(p); it != files.end()) return it->second;
    platform::Raise(platform::err::kFileNotFound);
  }
  Ref<platform::Folder> GetFolder(const std::string& p) override {
    asked.push_back(p);
    if (auto it = folders.find(p); it != folders.end()) return it->second;
    // A missing folder raises a different error from a missing file, which GetFile reports as
    // kFileNotFound.
    platform::Raise(platform::err::kPathNotFound);
  }
  Ref<platform::Folder> CreateFolder(const std::string&) override {
    platform::Raise(platform::err::kPermissionDenied);
  }
  Ref<platform::TextStream> OpenTextFile(const std::string& p, std::int32_t mode,
                                         bool create) override {
    // Opens have their own log and do not appear in asked.
    opens.push_back({p, mode, create});
    // Only streams is searched: an entry in files does not make a path openable, and create does
    // not add a stream. Opening the same path twice gives the same object, with its read position
    // and written text carried over.
    if (auto it = streams.find(p); it != streams.end()) return it->second;
    platform::Raise(platform::err::kFileNotFound);
  }

  // Adding a path again replaces the earlier entry. The file joins no folder by itself; a test
  // must also put it in that folder's files for it to be listed.
  Ref<FakeFile> AddFile(const std::string& path, const std::string& name) {
    auto f = std::make_shared<FakeFile>();
    f->path = path;
    f->name = name;
    files[path] = f;
    return f;
  }
  Ref<FakeFolder> AddFolder(const std::string& path, const std::string& name) {
    auto f = std::make_shared<FakeFolder>();
    f->path = path;
    f->name = name;
    folders[path] = f;
    return f;
  }
  Ref<FakeStream> AddStream(const std::string& path) {
    auto s = std::make_shared<FakeStream>();
    streams[path] = s;
    return s;
  }
};

}  // namespace wtest
