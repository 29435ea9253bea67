/// \file
/// Path texts of the Windows component: Windows syntax, made full (absolute)
/// by the system's own rules, and the "\\?\" form the API is called with.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

struct FullPath {
  /// The full path: "C:\a\b", "\\server\share\a". Roots end in a separator
  /// ("C:\", "\\server\share\"), nothing else does. "." and ".." are
  /// resolved, "/" is "\", doubled separators count as one, and trailing
  /// dots and spaces of a component go, as GetFullPathNameW makes them; a
  /// text given in the "\\?\" form is taken as it stands, without the prefix.
  std::wstring full;
  /// The text ended in a separator, "\." or "\..": it can only name a folder.
  bool folderOnly = false;
};

/// Makes `text` (UTF-8, not empty) full. Relative texts start at
/// platform::CurrentDirectory(): "x\y" below it, "\x" at the root of its
/// drive (or share), "c:x" below it when it lies on drive C: and below the
/// drive's own current directory otherwise. Every component loses its
/// trailing dots and blanks ("a. \b " is "a\b"; one of dots and blanks only,
/// other than "." and "..", counts as none), the last one as the system
/// drops them and the others so that no name is made that an ordinary path
/// cannot reach again. Invalid UTF-8 or an embedded NUL fails with 52.
FullPath Normalise(std::string_view text);

/// Whether the one component `name` is a name the system takes for a device:
/// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (with the
/// superscripts 1, 2 and 3 as well), in any case, with or without an
/// extension, with the trailing dots and blanks the system passes over
/// ("nul.txt", "COM1 .log", "Aux. ").
bool IsReservedName(std::wstring_view name) noexcept;

/// The full path of a text given to the component (Normalise), after the
/// text is refused with 52, before anything is asked of the system, when a
/// component is a reserved name (IsReservedName) or holds a colon outside
/// the drive part ("C:", also after "\\?\"): no device is opened and no
/// alternate data stream is made. The "\\?\" form is taken as it stands
/// apart from that; paths of the device namespace ("\\.\...") are not
/// looked into.
FullPath CheckedPath(std::string_view text);

/// The text the API is called with: "\\?\C:\a", "\\?\UNC\server\share\a",
/// so that no length limit of MAX_PATH applies and no name is changed on the
/// way. Device paths ("\\.\...") are given as they are.
std::wstring ApiPath(const std::wstring& full);

/// The full path of a text the API gave back in the "\\?\" form.
std::wstring FromApiPath(std::wstring_view text);

/// "C:\" and "\\server\share\".
bool IsRoot(const std::wstring& full) noexcept;

/// A path of the device namespace ("\\.\COM1", or what GetFullPathNameW
/// makes of a device name such as "C:\x\NUL").
bool IsDevicePath(const std::wstring& full) noexcept;

/// The last component: "c" for "C:\a\b\c", "" for a root.
std::wstring LastComponent(const std::wstring& full);

/// The folder that holds `full`: "C:\a" for "C:\a\b", "C:\" for "C:\a" and
/// for "C:\" itself.
std::wstring ParentOf(const std::wstring& full);

/// `folder` (full) joined with one component `name`.
std::wstring Join(const std::wstring& folder, std::wstring_view name);

/// True when `name` holds a wildcard character, '*' or '?'.
bool HasWildcard(std::wstring_view name) noexcept;

/// Whether two full paths are the same text apart from letter case.
bool SameText(std::wstring_view a, std::wstring_view b) noexcept;

}  // namespace platform::win32
