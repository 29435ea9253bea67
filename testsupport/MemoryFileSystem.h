/// \file
/// An in-memory file-system component in POSIX syntax, for tests that need a
/// component whose every answer is known: the core's component
/// (platform/core/Component.h) over primitives that keep the tree in memory.
/// "/" always exists, files hold bytes, dates are fixed. A relative path is
/// taken from the component's own working folder (fixed at construction,
/// "/" by default). Paths are normalised by their text as the native
/// component's are; wildcards match as platform/core/Wildcard.h says; a
/// read-only file goes only with force and is not replaced by a copy. The
/// primitives' failures: 53 for a missing file, 76 for a missing folder or
/// parent, 58 for a destination that may not be replaced, 70 for a copy onto
/// itself and a read-only file, 52 for a path holding a NUL. Attributes
/// are what was set (ReadOnly, Hidden, System and Archive can be), the
/// last access is the fixed date, and Type is the fallback text. One drive,
/// "/": a RAM disk ("memory") of 1 TiB, free what the files do not take. It
/// passes the conformance suite (Conformance.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/core/Component.h"

namespace zk_test {

struct MemoryTree {
  std::map<std::string, std::string> files;  // normalised path -> bytes
  std::set<std::string> folders{"/"};        // normalised paths
  std::set<std::string> readOnly;            // files without write permission
  /// Files whose Size is this instead of the length of their bytes (a sparse
  /// file, whose bytes are not held).
  std::map<std::string, std::int64_t> sizes;
  /// The attribute bits set on a file or folder other than a file's
  /// ReadOnly, which is `readOnly` (Hidden, System, Archive; ReadOnly of a
  /// folder). A move takes them along, a copy starts without.
  std::map<std::string, std::int32_t> attributes;
  /// Folders that are the root of a file system of their own (a mount): a
  /// rename does not cross into or out of one, and the tree members never
  /// enter one.
  std::set<std::string> mounts;
  /// Held by every primitive while it reads or changes the tree, so that
  /// the component may be used from several threads (a walk over a tree
  /// shares its work among them).
  std::recursive_mutex mutex;
};

/// The component over primitives in memory: the behaviour it shows is the
/// one every component has (platform/core/Component.h).
class MemoryFileSystem final : public platform::core::Component {
 public:
  explicit MemoryFileSystem(std::string workingFolder = "/");

  /// The tree, for a test to lay out files and to look at the outcome.
  MemoryTree& Tree() { return *tree_; }

 private:
  MemoryFileSystem(std::shared_ptr<MemoryTree> tree, std::string workingFolder);

  std::shared_ptr<MemoryTree> tree_;
};

}  // namespace zk_test
