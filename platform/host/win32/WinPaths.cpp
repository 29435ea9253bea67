#include "platform/host/win32/WinPaths.h"

#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

bool IsSep(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

wchar_t AsciiUpper(wchar_t c) noexcept { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

bool IsLetter(wchar_t c) noexcept { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool HasDrive(std::wstring_view t) noexcept {
  return t.size() >= 2 && IsLetter(t[0]) && t[1] == L':';
}

// The length of the root part of a full path: 3 for "C:\", the length of
// "\\server\share\" for a share (the separator after the share counted if
// there is one), 0 when there is none.
std::size_t RootLength(std::wstring_view full) noexcept {
  if (HasDrive(full)) return full.size() >= 3 && IsSep(full[2]) ? 3 : 2;
  if (full.size() >= 2 && IsSep(full[0]) && IsSep(full[1])) {
    std::size_t server = full.find(L'\\', 2);
    if (server == std::wstring_view::npos) return full.size();
    std::size_t share = full.find(L'\\', server + 1);
    if (share == std::wstring_view::npos) return full.size();
    return share + 1;
  }
  return 0;
}

// The drive ("C:") or share ("\\server\share") of the full path `cwd`.
std::wstring DrivePart(const std::wstring& cwd) {
  std::size_t n = RootLength(cwd);
  std::wstring part = cwd.substr(0, n);
  while (!part.empty() && IsSep(part.back())) part.pop_back();
  return part;
}

std::wstring FullPathName(const std::wstring& text) {
  // Room for the text made full below a current directory of MAX_PATH: one
  // call as a rule, however long the text.
  std::wstring buf(text.size() + MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFullPathNameW(text.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) RaiseLastError("GetFullPathNameW", text);
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
}

bool EndsAsFolder(std::wstring_view t) noexcept {
  if (t.empty()) return false;
  if (IsSep(t.back())) return true;
  std::size_t cut = t.size();
  while (cut > 0 && !IsSep(t[cut - 1])) --cut;
  std::wstring_view last = t.substr(cut);
  if (cut == 0 && HasDrive(last)) last.remove_prefix(2);
  return last == L"." || last == L"..";
}

// Roots end in a separator, nothing else does.
void Tidy(std::wstring& full) {
  const std::size_t root = RootLength(full);
  while (full.size() > root && IsSep(full.back())) full.pop_back();
  if (full.size() == root && !full.empty() && !IsSep(full.back()) &&
      !(full.size() >= 4 && full.compare(0, 4, kDevicePrefix) == 0)) {
    full += L'\\';
  }
}

bool IsDotOrBlank(wchar_t c) noexcept { return c == L'.' || c == L' '; }

// `name` without its trailing dots and blanks; "." and ".." stay as they are.
std::wstring_view Trimmed(std::wstring_view name) noexcept {
  if (name == L"." || name == L"..") return name;
  while (!name.empty() && IsDotOrBlank(name.back())) name.remove_suffix(1);
  return name;
}

// Calls `each` with every component of `text` (the texts between
// separators, empty ones included) and the separator that follows it
// (L'\0' after the last).
template <class Each>
void ForEachComponent(std::wstring_view text, Each each) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && !IsSep(text[end])) ++end;
    const bool more = end < text.size();
    each(text.substr(start, end - start), more ? text[end] : L'\0');
    if (!more) return;
    start = end + 1;
  }
}

// Whether a component of `text` ends in a dot or a blank.
bool HasTrailingDotOrBlank(std::wstring_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsDotOrBlank(text[i]) && (i + 1 == text.size() || IsSep(text[i + 1]))) return true;
  }
  return false;
}

// `text` with the trailing dots and blanks of each component dropped, the
// drive part ("C:") left as it is.
std::wstring TrimComponents(std::wstring_view text) {
  const std::size_t drive = HasDrive(text) ? 2 : 0;
  std::wstring out(text.substr(0, drive));
  out.reserve(text.size());
  ForEachComponent(text.substr(drive), [&](std::wstring_view name, wchar_t sep) {
    out += Trimmed(name);
    if (sep != L'\0') out += sep;
  });
  return out;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Refuses (52) a text with a reserved device name or a colon outside the
// drive part in any component.
void RefuseSpecialNames(std::wstring_view text) {
  if (StartsWith(text, kDevicePrefix)) return;
  if (StartsWith(text, kLongUncPrefix)) {
    text.remove_prefix(kLongUncPrefix.size());
  } else if (StartsWith(text, kLongPrefix)) {
    text.remove_prefix(kLongPrefix.size());
  }
  if (HasDrive(text)) text.remove_prefix(2);
  if (text.find(L':') != std::wstring_view::npos) Raise(err::kBadFileName);
  // A reserved name is 3 units long at least.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsSep(text[i])) continue;
    if (i - start >= 3 && IsReservedName(text.substr(start, i - start))) Raise(err::kBadFileName);
    start = i + 1;
  }
}

FullPath NormaliseWide(std::wstring w) {
  FullPath path;
  if (StartsWith(w, kLongUncPrefix)) {
    path.folderOnly = EndsAsFolder(w);
    path.full = L"\\\\" + w.substr(kLongUncPrefix.size());
  } else if (StartsWith(w, kLongPrefix)) {
    path.folderOnly = EndsAsFolder(w);
    path.full = w.substr(kLongPrefix.size());
  } else {
    if (!StartsWith(w, kDevicePrefix) && HasTrailingDotOrBlank(w)) w = TrimComponents(w);
    path.folderOnly = EndsAsFolder(w);
    if (!(w.size() >= 2 && IsSep(w[0]) && IsSep(w[1])) &&
        !(HasDrive(w) && w.size() >= 3 && IsSep(w[2]))) {
      // Relative to the current directory, which may be a hook's.
      const std::wstring cwd = Wide(platform::CurrentDirectory());
      if (!w.empty() && IsSep(w[0])) {
        w = DrivePart(cwd) + w;
      } else if (HasDrive(w)) {
        if (HasDrive(cwd) && (towupper(cwd[0]) == towupper(w[0]))) w = cwd + L"\\" + w.substr(2);
        // Another drive: the system knows that drive's current directory.
      } else {
        w = cwd + L"\\" + w;
      }
    }
    path.full = FullPathName(w);
  }
  Tidy(path.full);
  return path;
}

}  // namespace

FullPath Normalise(std::string_view text) { return NormaliseWide(Wide(text)); }

FullPath CheckedPath(std::string_view text) {
  std::wstring w = Wide(text);
  RefuseSpecialNames(w);
  return NormaliseWide(std::move(w));
}

bool IsReservedName(std::wstring_view name) noexcept {
  using namespace std::string_view_literals;
  // The part before the first dot, without the blanks that end it: the
  // name without its trailing dots and blanks and without its extension.
  std::size_t base = 0;
  while (base < name.size() && name[base] != L'.') ++base;
  while (base > 0 && name[base - 1] == L' ') --base;
  name = name.substr(0, base);
  // Every reserved name is 3, 4, 6 or 7 units long: most names are out
  // before any comparison. A name in ASCII compares in capitals; any other
  // goes to SameText.
  if (name.size() != 3 && name.size() != 4 && name.size() != 6 && name.size() != 7) return false;
  wchar_t capitals[7];
  bool ascii = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    ascii = ascii && name[i] < 0x80;
    capitals[i] = AsciiUpper(name[i]);
  }
  // Whether the name starts with `reserved`, a text in capitals.
  const auto is = [&](std::wstring_view reserved) {
    if (!ascii) return SameText(name.substr(0, reserved.size()), reserved);
    for (std::size_t i = 0; i < reserved.size(); ++i) {
      if (capitals[i] != reserved[i]) return false;
    }
    return true;
  };
  switch (name.size()) {
    case 3:
      return is(L"CON"sv) || is(L"PRN"sv) || is(L"AUX"sv) || is(L"NUL"sv);
    case 4: {
      const wchar_t n = name[3];
      const bool digit =
          (n >= L'0' && n <= L'9') || n == L'\u00b9' || n == L'\u00b2' || n == L'\u00b3';
      return digit && (is(L"COM"sv) || is(L"LPT"sv));
    }
    case 6:
      return is(L"CONIN$"sv);
    default:
      return is(L"CONOUT$"sv);
  }
}

std::wstring ApiPath(const std::wstring& full) {
  if (IsDevicePath(full)) return full;
  if (full.size() >= 2 && IsSep(full[0]) && IsSep(full[1])) {
    return std::wstring(kLongUncPrefix) + full.substr(2);
  }
  return std::wstring(kLongPrefix) + full;
}

std::wstring FromApiPath(std::wstring_view text) {
  if (text.compare(0, kLongUncPrefix.size(), kLongUncPrefix) == 0) {
    return L"\\\\" + std::wstring(text.substr(kLongUncPrefix.size()));
  }
  if (text.compare(0, kLongPrefix.size(), kLongPrefix) == 0) {
    return std::wstring(text.substr(kLongPrefix.size()));
  }
  return std::wstring(text);
}

bool IsRoot(const std::wstring& full) noexcept {
  return !full.empty() && !IsDevicePath(full) && RootLength(full) == full.size() &&
         IsSep(full.back());
}

bool IsDevicePath(const std::wstring& full) noexcept {
  return full.compare(0, kDevicePrefix.size(), kDevicePrefix) == 0;
}

std::wstring LastComponent(const std::wstring& full) {
  if (IsRoot(full)) return {};
  const std::size_t cut = full.find_last_of(L'\\');
  return cut == std::wstring::npos ? full : full.substr(cut + 1);
}

std::wstring ParentOf(const std::wstring& full) {
  if (IsRoot(full)) return full;
  const std::size_t root = RootLength(full);
  std::size_t cut = full.find_last_of(L'\\');
  if (cut == std::wstring::npos) return full;
  if (cut + 1 <= root) return full.substr(0, root);
  return full.substr(0, cut);
}

std::wstring Join(const std::wstring& folder, std::wstring_view name) {
  std::wstring joined = folder;
  if (joined.empty() || !IsSep(joined.back())) joined += L'\\';
  joined += name;
  return joined;
}

bool HasWildcard(std::wstring_view name) noexcept {
  return name.find_first_of(L"*?") != std::wstring_view::npos;
}

bool SameText(std::wstring_view a, std::wstring_view b) noexcept {
  if (a.size() != b.size()) return false;
  // ASCII compares here as the system compares it; from the first other
  // character on, the system compares.
  std::size_t i = 0;
  for (; i < a.size() && a[i] < 0x80 && b[i] < 0x80; ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  if (i == a.size()) return true;
  if (a.size() > 0x7fffffff) return false;
  return CompareStringOrdinal(a.data() + i, static_cast<int>(a.size() - i), b.data() + i,
                              static_cast<int>(b.size() - i), TRUE) == CSTR_EQUAL;
}

}  // namespace platform::win32
