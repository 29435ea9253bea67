/// \file
/// A temporary folder that lives as long as its object, and the files in it.
#pragma once

#include <map>
#include <string>

namespace zk_test {

/// The bytes of the file at `path`; fails the test if it cannot be read.
std::string ReadFile(const std::string& path);

/// Every entry below `folder`, by its path relative to it, with its bytes
/// ("/" for a folder, "-> target" for a link), links not followed; fails
/// the test where the folder cannot be walked.
std::map<std::string, std::string> Snapshot(const std::string& folder);

class TempFolder {
 public:
#ifdef _WIN32
  static constexpr char kSeparator = '\\';
#else
  static constexpr char kSeparator = '/';
#endif

  /// Makes a new folder /tmp/<prefix>-XXXXXX (mode 0700; on Windows in the
  /// user's folder for temporary files); fails the test if it cannot, and
  /// Made() is then false.
  explicit TempFolder(const std::string& prefix = "zk-test");
  ~TempFolder() { Remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string P(const std::string& name) const { return path_ + kSeparator + name; }
  /// Makes the file `name` (replacing what was there) with `bytes` and the
  /// permission bits `mode` (on Windows: read-only when `mode` lacks 0200).
  void Put(const std::string& name, const std::string& bytes, int mode = 0644) const;
  /// The bytes of the file `name`; fails the test if it cannot be read.
  std::string Get(const std::string& name) const { return ReadFile(P(name)); }

  /// Removes the folder and everything in it. Every folder inside first gets
  /// its owner's permissions back, so that the tree goes also after a test
  /// took them away; links are not followed.
  void Remove();

 private:
  std::string path_;
};

}  // namespace zk_test
