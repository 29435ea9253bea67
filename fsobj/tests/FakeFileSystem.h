// A component for tests: it records every call with its arguments, keeps a
// set of folders that "exist", and fails every member with a set failure.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace fsobj::testing {

// A file whose answers are plain fields that a test sets directly. With failure set, Delete throws
// as well as the reads.
struct FakeFile final : platform::File {
  std::string name, path;
  std::int64_t size = 0;
  platform::DateTime created{}, modified{};
  std::optional<platform::Failure> failure;  // every read fails with it
  // Counts only the deletes that went through, since Check throws before the count goes up.
  int deletes = 0;
  // Starts as true so that a Delete with force off leaves a visible change.
  bool lastForce = true;

  void Check() const {
    // Throws a copy, so the failure stays in force for later calls until the test resets it.
    if (failure) throw *failure;
  }
  // The comma operator runs Check first; the value is returned only when it does not throw.
  std::string Name() override { return Check(), name; }
  std::string Path() override { return Check(), path; }
  std::string ShortName() override { return Check(), name; }
  std::string ShortPath() override { return Check(), path; }
  platform::DateTime DateCreated() override { return Check(), created; }
  platform::DateTime DateLastModified() override { return Check(), modified; }
  std::int64_t Size() override { return Check(), size; }
  void Delete(bool force) override {
    Check();
    ++deletes;
    lastForce = force;
  }
};

// A folder with no failure switch. Its name and short forms are all the whole path, and it gives
// null for its files, subfolders and parent.
struct FakeFolder final : platform::Folder {
  std::string path;
  std::int64_t size = 0;
  std::string Name() override { return path; }
  std::string Path() override { return path; }
  std::string ShortName() override { return path; }
  std::string ShortPath() override { return path; }
  platform::DateTime DateCreated() override { return {}; }
  platform::DateTime DateLastModified() override { return {}; }
  std::int64_t Size() override { return size; }
  platform::Ref<platform::FileCollection> Files() override { return nullptr; }
  platform::Ref<platform::FolderCollection> SubFolders() override { return nullptr; }
  platform::Ref<platform::Folder> ParentFolder() override { return nullptr; }
  bool IsRootFolder() override { return false; }
};

// Flags and numbers are kept as text, so calls with different arguments fit one type. The
// defaulted comparison lets a test compare whole lists of calls.
struct Call {
  std::string member;
  std::vector<std::string> args;
  bool operator==(const Call&) const = default;
};

class FakeFileSystem final : public platform::FileSystem {
 public:
  // Windows syntax is the default on whatever system the tests run; a test of POSIX paths has to
  // pass the other one.
  explicit FakeFileSystem(platform::PathSyntax syntax = platform::PathSyntax::Windows)
      : syntax_(syntax) {}

  std::vector<Call> calls;
  std::set<std::string> folders;  // GetFolder finds these
  std::function<void()> raise;    // when set, every member calls it first
  bool createFails = false;       // CreateFolder fails with 58

  // The paths CreateFolder was asked for, in order.
  std::vector<std::string> Created() const {
    // Includes attempts that failed, because a call is recorded before it can fail.
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.member == "CreateFolder") out.push_back(c.args[0]);
    return out;
  }

  platform::PathSyntax Syntax() const override { return syntax_; }
  // Says true for whatever path it is given, while FolderExists looks in folders.
  bool FileExists(const std::string& p) override { return Record("FileExists", {p}), true; }
  bool FolderExists(const std::string& p) override {
    return Record("FolderExists", {p}), folders.count(p) > 0;
  }
  void CopyFile(const std::string& s, const std::string& d, bool o) override {
    Record("CopyFile", {s, d, o ? "True" : "False"});
  }
  void MoveFile(const std::string& s, const std::string& d) override { Record("MoveFile", {s, d}); }
  void DeleteFile(const std::string& p, bool f) override {
    Record("DeleteFile", {p, f ? "True" : "False"});
  }
  platform::Ref<platform::File> GetFile(const std::string& p) override {
    Record("GetFile", {p});
    // Any path yields a file with only its path set; the name is empty and the size 0.
    auto f = std::make_shared<FakeFile>();
    f->path = p;
    return f;
  }
  platform::Ref<platform::Folder> GetFolder(const std::string& p) override {
    Record("GetFolder", {p});
    // Record has already run, so a fruitless search still shows in calls.
    if (!folders.count(p)) platform::Raise(platform::err::kPathNotFound);
    auto f = std::make_shared<FakeFolder>();
    f->path = p;
    return f;
  }
  // Does not add the path to folders, so a GetFolder for it afterwards still fails unless the test
  // put it there.
  platform::Ref<platform::Folder> CreateFolder(const std::string& p) override {
    Record("CreateFolder", {p});
    if (createFails) platform::Raise(platform::err::kFileAlreadyExists);
    auto f = std::make_shared<FakeFolder>();
    f->path = p;
    return f;
  }
  platform::Ref<platform::TextStream> OpenTextFile(const std::string& p, std::int32_t m,
                                                   bool c) override {
    Record("OpenTextFile", {p, std::to_string(m), c ? "True" : "False"});
    // No stream is made, so even a call that succeeds hands back an empty reference.
    return nullptr;
  }

 private:
  void Record(const char* member, std::vector<std::string> args) {
    // The call is stored before raise runs, so a failing call is listed too. If raise returns
    // without throwing, the member carries on as usual.
    calls.push_back({member, std::move(args)});
    if (raise) raise();
  }

  platform::PathSyntax syntax_;
};

}  // namespace fsobj::testing
