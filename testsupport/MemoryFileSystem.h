// An in-memory file-system component in POSIX syntax, for tests that need a
// component whose every answer is known: absolute paths only, "/" always
// exists, files hold bytes, dates are fixed. Objects it hands out are bound
// to their path and to the shared tree, like the native ones: a read after
// the file went away fails. A relative path is taken from the component's
// own working folder (fixed at construction, "/" by default).
//
// Paths are normalised by their text ("//", "." and ".." as the native
// component does); a trailing "/" names a folder only. CopyFile, MoveFile and
// DeleteFile take "*" and "?" in the last component (files only, a leading
// dot matched only by a dot, in name order). A read-only file goes only
// with force and is not replaced by a copy.
//
// Failures use the component's numbers: 53 for a missing file, 76 for a
// missing folder or parent, 58 for a destination that may not be replaced,
// 70 for a copy onto itself and a read-only file, 52 for a name to make that
// is empty and for a path holding a NUL, 5 for a bad open mode, 54 for a
// read on a write stream and the reverse, 52 on a closed stream, 62 for a
// read at the end. It passes the conformance suite (Conformance.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace zk_test {

struct MemoryTree {
  std::map<std::string, std::string> files;  // normalised path -> bytes
  std::set<std::string> folders{"/"};        // normalised paths
  std::set<std::string> readOnly;            // files without write permission
  // Files whose Size is this instead of the length of their bytes (a sparse
  // file, whose bytes are not held).
  std::map<std::string, std::int64_t> sizes;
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
  struct Name {
    std::string path;         // normalised
    bool folderOnly = false;  // written with a trailing "/" (or "/.", "/..")
  };
  // "/a//b/./c/.." -> "/a/b", "b" -> working folder + "/b"; the empty path
  // gives an empty Name (it names nothing); 52 for a path holding a NUL.
  Name Normalise(const std::string& path) const;
  // The files that a source names: one, or the matches of a pattern in its
  // last component (53 for none); 76 for a missing folder.
  std::vector<std::string> Sources(const std::string& source) const;
  // Where a file of `leaf` goes for `destination`: into it when it is a
  // folder (it must be one for a pattern), else the path itself.
  std::string Destination(const std::string& destination, const std::string& leaf,
                          bool pattern) const;
  void CopyOne(const std::string& from, const std::string& to, bool overwrite);
  void MoveOne(const std::string& from, const std::string& to);

  std::shared_ptr<MemoryTree> tree_;
  std::string cwd_;
};

}  // namespace zk_test
