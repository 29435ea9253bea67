/// \file
/// Path texts of the native component: POSIX syntax, made absolute and
/// normalised by their text alone, without asking the file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Primitives.h"

namespace platform::posix {

/// A text made absolute and lexically normalised (core::Location): in
/// `full`, "//" collapsed, "." dropped, ".." taking away the component
/// before it (never above the root), no trailing "/" but the root's. Links
/// are not resolved, so "link/.." is the folder that holds the link.
/// `folderOnly`: the text ended in "/", "/." or "/..".
using NormalPath = core::Location;

/// Normalises `text`, which must not be empty; a relative text is taken
/// relative to platform::CurrentDirectory(). Fails with 52, before any system
/// call, for an embedded NUL, a text of PATH_MAX bytes or more, a component
/// longer than NAME_MAX, or a result of PATH_MAX bytes or more (what the
/// host refuses with ENAMETOOLONG).
/// Reading the current directory may fail (see platform/host/CurrentDirectory.h).
NormalPath Normalise(std::string_view text);

/// Normalise that reports instead of throwing, for the members that must not
/// throw: 0 with `out` set, or the number Normalise would fail with (52 for
/// an embedded NUL, the current directory's failure, 7 when memory runs
/// out). The same rules as Normalise: both are the one routine.
std::int32_t TryNormalise(std::string_view text, NormalPath& out) noexcept;

/// The last component of a normalised absolute path: "c" for "/a/b/c", ""
/// for the root.
std::string_view LastComponent(std::string_view abs) noexcept;

/// The folder that holds a normalised absolute path: "/a/b" for "/a/b/c",
/// "/" for "/a" and for "/" itself.
std::string ParentOf(std::string_view abs);

/// `folder` (normalised, absolute) joined with one component `name`.
std::string Join(std::string_view folder, std::string_view name);

/// True when `name` holds a wildcard character, '*' or '?'.
bool HasWildcard(std::string_view name) noexcept;

/// Whether `name` matches the wildcard `pattern`, as platform/core/Wildcard.h
/// says: '*' any run of characters, '?' exactly one character (a UTF-8
/// sequence, or a byte that starts none), every other character for itself
/// ('[' and '\' included), a leading '.' only by a '.'. No locale is read.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform::posix
