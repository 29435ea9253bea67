/// \file
/// The path texts of the component: pure functions of a text and a path
/// syntax, written once for both syntaxes. None of them asks the file
/// system; GetAbsolutePathName is given the current directory instead.
///
/// How a text is read:
/// - Windows syntax: '\' and '/' both separate. A text may start with a
///   drive part, "c:" (a letter and a colon) or "\\server\share" (two
///   separators, a server and, where there is one, a share); the separators
///   that follow it make it rooted ("c:\", "\\server\share\"). A text that
///   starts with a separator but no drive part is rooted on the current
///   drive; "c:x" is relative to the current directory of drive c:.
/// - POSIX syntax: '/' separates; there is no drive part, and the leading
///   run of '/' is the root.
/// - Separators at the end of a text are passed over by every member except
///   BuildPath: "c:\a\b\" names "b" as "c:\a\b" does.
///
/// Every member returns a new text and keeps the letters as they were
/// given; only GetTempName reads anything but its arguments (a random
/// source). They throw nothing but std::bad_alloc.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/api/FileSystem.h"
#include "zk_platform_export.h"

namespace platform::core::pathtext {

/// `path` and `name` joined by one separator: one is put in only where
/// neither side has one, and where both have some, the name's leading ones
/// go. Nothing is put after a bare drive ("c:" and "x" give "c:x"). An
/// empty `path` gives `name`, an empty `name` gives `path`.
ZK_PLATFORM_EXPORT std::string BuildPath(PathSyntax syntax, std::string_view path,
                                         std::string_view name);

/// The last component ("b" for "c:\a\b" and "c:\a\b\", "x" for "c:x");
/// "" for a root, a bare drive and an empty text.
ZK_PLATFORM_EXPORT std::string GetFileName(PathSyntax syntax, std::string_view path);

/// The last component without its extension: "a" for "a.txt", "a.b" for
/// "a.b.c"; "." and ".." are their own base names. In Windows syntax a name
/// that starts with its only dot has an empty base name (".txt" is the
/// extension "txt"); in POSIX syntax a leading dot belongs to the name, so
/// ".profile" has no extension.
ZK_PLATFORM_EXPORT std::string GetBaseName(PathSyntax syntax, std::string_view path);

/// The text after the last dot of the last component, without the dot (""
/// where there is none, for "." and ".." and, in POSIX syntax, for a name
/// whose only dot leads it).
ZK_PLATFORM_EXPORT std::string GetExtensionName(PathSyntax syntax, std::string_view path);

/// The text without its last component and the separators before it: "c:\a"
/// for "c:\a\b". A parent that is a root or a drive keeps its form: "c:\"
/// for "c:\a", "c:" for "c:a", "\\server\share\" for "\\server\share\a",
/// "/" for "/a". "" for a text of one relative component, for a root, a
/// bare drive and an empty text.
ZK_PLATFORM_EXPORT std::string GetParentFolderName(PathSyntax syntax, std::string_view path);

/// The drive part as written: "c:" for "c:\a", "\\server\share" for
/// "\\server\share\a"; "" where there is none. Always "" in POSIX syntax.
ZK_PLATFORM_EXPORT std::string GetDriveName(PathSyntax syntax, std::string_view path);

/// A name for a temporary file, "rad" followed by five hexadecimal digits
/// (0-9, A-F) and ".tmp", drawn at random; nothing is made.
ZK_PLATFORM_EXPORT std::string GetTempName();

/// The current directory of a drive ("c:"), for a drive-relative text on a
/// drive other than that of the current directory; "" where it is not
/// known, and the drive's root is taken.
using DriveDirectory = std::function<std::string(const std::string& drive)>;

/// `path` made full against `currentDirectory` (itself full) by its text
/// alone: '.' components dropped, ".." taking away the component before it
/// (never above the root), separators collapsed to one and written as the
/// syntax's own, no separator at the end except for a root ("c:\",
/// "\\server\share\", "/"). An empty text gives the current directory.
/// In Windows syntax every component also loses its trailing dots and
/// blanks (one of dots and blanks only, other than "." and "..", counts as
/// none), as the system reads an ordinary path; "\x" is taken on the
/// current directory's drive, "c:x" below the current directory when that
/// is on c: and below `driveDirectory("c:")` (or "c:\") otherwise; a text
/// in the "\\?\" form is returned as it stands. Wildcards are characters
/// like others.
ZK_PLATFORM_EXPORT std::string GetAbsolutePathName(PathSyntax syntax, std::string_view path,
                                                   std::string_view currentDirectory,
                                                   const DriveDirectory& driveDirectory = {});

}  // namespace platform::core::pathtext
