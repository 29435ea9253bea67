#include "platform/host/win32/WinText.h"

#include <algorithm>
#include <climits>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinApi.h"

namespace platform::win32 {
namespace {

int CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) Raise(err::kBadFileName);
  return static_cast<int>(size);
}

// ASCII is the same in UTF-8 and UTF-16: such texts convert here, one unit
// for one byte, and only the others go to the system.
bool IsAscii(char c) noexcept { return static_cast<unsigned char>(c) < 0x80; }
bool IsAsciiUnit(wchar_t c) noexcept { return c < 0x80; }

std::wstring ToWide(std::string_view text, DWORD flags) {
  if (text.empty()) return {};
  const int in = CheckedLength(text.size());
  if (std::all_of(text.begin(), text.end(), IsAscii)) return std::wstring(text.begin(), text.end());
  const int n = MultiByteToWideChar(CP_UTF8, flags, text.data(), in, nullptr, 0);
  if (n <= 0) Raise(err::kBadFileName);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), in, wide.data(), n);
  return wide;
}

}  // namespace

std::wstring Wide(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) Raise(err::kBadFileName);
  return ToWide(text, MB_ERR_INVALID_CHARS);
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int in = CheckedLength(text.size());
  if (std::all_of(text.begin(), text.end(), IsAsciiUnit)) {
    std::string ascii(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) ascii[i] = static_cast<char>(text[i]);
    return ascii;
  }
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) Raise(err::kBadFileName);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), in, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string AnsiCodePage(std::string_view text) noexcept {
  try {
    const UINT cp = GetACP();
    // Invalid UTF-8 becomes U+FFFD here, which the code page lacks.
    std::wstring wide = ToWide(text, 0);
    if (wide.empty()) return {};
    if (cp == CP_UTF8) return Utf8(wide);
    // No ANSI code page has a character beyond U+FFFF: each is one '?',
    // not one for each half of its surrogate pair.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                        wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
      wide[kept++] = pair ? L'?' : wide[i];
      if (pair) ++i;
    }
    wide.resize(kept);
    const int in = CheckedLength(wide.size());
    const char fallback = '?';
    const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), in, nullptr, 0,
                                      &fallback, nullptr);
    if (n <= 0) Raise(err::kBadFileName);
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), in, ansi.data(), n, &fallback,
                        nullptr);
    return ansi;
  } catch (...) {
    try {
      std::string ascii(text);
      for (char& c : ascii) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      }
      return ascii;
    } catch (...) {
      return {};
    }
  }
}

std::size_t AnsiWholeCharacters(std::string_view bytes) noexcept {
  const UINT cp = GetACP();
  CPINFO info;
  if (!GetCPInfo(cp, &info) || info.MaxCharSize < 2) return bytes.size();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!IsDBCSLeadByteEx(cp, static_cast<BYTE>(bytes[i]))) {
      ++i;
    } else if (i + 1 == bytes.size()) {
      return i;  // its second byte comes with the next bytes
    } else {
      i += 2;
    }
  }
  return i;
}

std::string Utf8FromAnsiCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  const UINT cp = GetACP();
  const int in = CheckedLength(bytes.size());
  const int n = MultiByteToWideChar(cp, 0, bytes.data(), in, nullptr, 0);
  if (n > 0) {
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(cp, 0, bytes.data(), in, wide.data(), n) == n) return Utf8(wide);
  }
  std::string utf8;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      utf8 += c;
    } else {
      utf8 += "\xEF\xBF\xBD";
    }
  }
  return utf8;
}

}  // namespace platform::win32
