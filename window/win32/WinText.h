/// \file
/// Texts and the DPI as the Windows window and its services use them: the
/// conversions between the commands' UTF-8 and the window system's UTF-16,
/// a window's text and a window's DPI. Only for window/win32/.
#pragma once

#include <string>
#include <string_view>

#include "window/win32/WinWindowApi.h"

namespace zelkarin::win32 {

inline constexpr UINT kDefaultDpi = 96;

// The box takes any text the commands give it: Read File's lines are a
// file's own bytes, which need not be UTF-8. So these conversions never
// fail: a byte that is not UTF-8 becomes U+FFFD, and so does a NUL, which
// the control would take for the end of the text.

/// Converts `text` into `wide`, which keeps its capacity: a UTF-8 byte gives
/// at most one UTF-16 unit, so one pass into a buffer of the text's size.
void BoxWideInto(std::string_view text, std::wstring& wide);
std::wstring BoxWide(std::string_view text);
std::string Utf8Of(std::wstring_view text);
/// GetWindowTextW of the whole text; empty for no window.
std::wstring WindowTextOf(HWND hwnd);

/// The window's DPI (the monitor's, from Windows 10 1607 on; the system's
/// before; 96 when the system cannot tell).
UINT DpiOfWindow(HWND hwnd);

}  // namespace zelkarin::win32
