/// \file
/// Looks at an entry by its full path, following links: what it is, its
/// status, its stored and short names, and the failure of one that is not
/// there.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/FileSystem.h"
#include "zk_platform_export.h"

namespace platform::core {

/// What an entry is. A file is a regular file (a file of a disk); devices,
/// pipes and sockets are kOther. kLink is a symbolic link (or a reparse
/// point) seen as itself: a look that follows links never gives it.
enum class EntryKind { kMissing, kFile, kFolder, kLink, kOther };

/// The status of an entry, read anew.
struct Status {
  EntryKind kind = EntryKind::kMissing;
  std::int64_t size = 0;
  DateTime created;
  DateTime modified;
};

class ZK_PLATFORM_EXPORT Looking {
 public:
  virtual ~Looking() = default;

  /// What `full` names; kMissing when it or a folder on the way is not there.
  virtual EntryKind Probe(const std::string& full) = 0;
  /// The status of `full`; false where Probe answers kMissing.
  virtual bool StatusOf(const std::string& full, Status& status) = 0;
  /// Raises the failure of a `wanted` file or folder that is not at `full`
  /// (53 for a file whose folder is there, 76 for a missing folder, 68 for
  /// a drive that is not there).
  [[noreturn]] virtual void RaiseMissing(const std::string& full, EntryKind wanted) = 0;
  /// The name of `full` as its folder spells it ("" for a root).
  virtual std::string StoredName(const std::string& full) = 0;
  /// The short (8.3) form of `full`, where the system has one; else `full`.
  virtual std::string ShortPathOf(const std::string& full) = 0;
};

}  // namespace platform::core
