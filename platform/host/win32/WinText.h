/// \file
/// The one place where the Windows component and the Windows host services
/// convert texts: UTF-8 at the library's boundary, UTF-16 towards the system,
/// and the system's ANSI code page for the log file.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

/// UTF-16 of the UTF-8 `text`. A text that is not valid UTF-8, or that
/// holds a NUL, fails with 52: the system could only cut it short or guess.
std::wstring Wide(std::string_view text);

/// UTF-8 of the UTF-16 `text` (an unpaired surrogate becomes U+FFFD).
std::string Utf8(std::wstring_view text);

/// The UTF-8 `text` in the system's ANSI code page (GetACP). Characters the
/// code page lacks become '?' (one for a character beyond U+FFFF too),
/// without "best fit" look-alikes, so no character turns into a separator,
/// a quote or a line end on the way; bytes that are not UTF-8 become '?' as
/// well. Never fails: when even the
/// conversion cannot be made, the ASCII characters are kept and every other
/// byte becomes '?'.
std::string AnsiCodePage(std::string_view text) noexcept;

/// The other way, for text files of the ANSI code page: how many bytes at
/// the start of `bytes` form whole characters (all of them, but a lead byte
/// of a double-byte code page at the end), and the UTF-8 of such bytes.
/// Bytes the code page does not map become what the system maps them to;
/// where even the conversion cannot be made, ASCII stays and every other
/// byte becomes U+FFFD. Never fails but for memory.
std::size_t AnsiWholeCharacters(std::string_view bytes) noexcept;
std::string Utf8FromAnsiCodePage(std::string_view bytes);

}  // namespace platform::win32
