/// \file
/// The text routines of the folder-chain creation. Pure functions of their
/// arguments; positions count from 1 as in the worked examples, and every
/// comparison is exact (case-sensitive).
#pragma once

#include <functional>
#include <string>

#include "platform/api/FileSystem.h"

namespace fsobj::detail {

/// The text between the first `begin` and the next `end` found from one
/// character past the character that follows `begin`; empty when either is
/// missing. An empty `begin` is found at the start of any non-empty text.
/// Never throws.
std::string GetTextBetween(const std::string& text, const std::string& begin,
                           const std::string& end) noexcept;

/// The drive part of a path: the text before the first ":" (or before the
/// first "$", then followed by "$") found from the second character on.
/// Always empty in POSIX syntax, which has no drive part.
std::string GetPathPart(const std::string& path, platform::PathSyntax syntax);

/// A path made ready for the walk: the drive part D, the completed path W
/// (absolute, ending in the separator) and the first level A to create.
struct ChainStart {
  std::string drive;
  std::string completed;
  std::string first;
};

/// Completes `path` against the current directory, read through
/// `currentDirectory` only where the result depends on it: for a path without
/// a drive part in Windows syntax, for a relative path in POSIX syntax. A
/// failure of `currentDirectory` passes to the caller.
ChainStart PrepareChain(const std::string& path, platform::PathSyntax syntax,
                        const std::function<std::string()>& currentDirectory);

/// The level after `level` in the completed path, or "" when `level` is the
/// last one (or is not found in it).
std::string NextLevel(const std::string& completed, const std::string& level,
                      platform::PathSyntax syntax);

}  // namespace fsobj::detail
