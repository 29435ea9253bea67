/// \file
/// The path rules of a system, without asking its file system: its syntax,
/// how a path text is made full, and the folder that holds a full path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/FileSystem.h"
#include "zk_platform_export.h"

namespace platform::core {

/// A path text made full by the component's syntax.
struct Location {
  /// The full, normalised path: what objects report as their Path.
  std::string full;
  /// The text ended in a separator, "." or "..": it can only name a folder.
  bool folderOnly = false;
};

class ZK_PLATFORM_EXPORT PathRules {
 public:
  virtual ~PathRules() = default;

  /// The path syntax of the system.
  virtual PathSyntax Syntax() const noexcept = 0;
  /// Makes `text` (not empty) full: 0 with `out` set, or the failure number
  /// (52 for a bad name, ...). Never throws.
  virtual std::int32_t Locate(std::string_view text, Location& out) noexcept = 0;
  /// The folder that holds `full`; a root is its own parent.
  virtual std::string ParentOf(const std::string& full) = 0;
  /// True for a root folder ("/", "C:\", "\\server\share\").
  virtual bool IsRoot(const std::string& full) noexcept = 0;
};

}  // namespace platform::core
