// An in-memory file-system component in POSIX syntax, for tests that need a
// component whose every answer is known: absolute paths only, "/" always
// exists, files hold bytes, dates are fixed. Objects it hands out are bound
// to their path and to the shared tree, like the native ones: a read after
// the file went away fails. A relative path is taken from the component's
// own working folder (fixed at construction, "/" by default).
//
// Failures use the component's numbers: 53 for a missing file, 76 for a
// missing folder or parent, 58 for a destination that may not be replaced,
// 52 for an empty path or one holding a NUL, 5 for a bad open mode, 54 for a read
// on a write stream and the reverse, 62 for a read at the end.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/FileSystem.h"

namespace zk_test {

struct MemoryTree {
  std::map<std::string, std::string> files;  // normalised path -> bytes
  std::set<std::string> folders{"/"};        // normalised paths
};

class MemoryFileSystem final : public platform::FileSystem {
 public:
  explicit MemoryFileSystem(std::string workingFolder = "/")
      : tree_(std::make_shared<MemoryTree>()), cwd_(std::move(workingFolder)) {}

  // The tree, for a test to lay out files and to look at the outcome.
  MemoryTree& Tree() { return *tree_; }

  platform::PathSyntax Syntax() const override { return platform::PathSyntax::Posix; }
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  void CopyFile(const std::string& source, const std::string& destination, bool overwrite) override;
  void MoveFile(const std::string& source, const std::string& destination) override;
  void DeleteFile(const std::string& path, bool force) override;
  platform::Ref<platform::File> GetFile(const std::string& path) override;
  platform::Ref<platform::Folder> GetFolder(const std::string& path) override;
  platform::Ref<platform::Folder> CreateFolder(const std::string& path) override;
  platform::Ref<platform::TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode,
                                                   bool create) override;

 private:
  // "/a//b/" -> "/a/b", "b" -> working folder + "/b"; 52 for a path that
  // is empty or holds a NUL.
  std::string Normalise(const std::string& path) const;

  std::shared_ptr<MemoryTree> tree_;
  std::string cwd_;
};

}  // namespace zk_test
