// The program's own information on Windows (platform/host/AppInfo.h): the
// executable's path from GetModuleFileNameW.
#include "platform/host/AppInfo.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/HostState.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinText.h"

namespace platform {
namespace {

// The full path of the running executable, or empty.
std::wstring ExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::wstring(buf.data(), n);
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::string AppPath() {
  try {
    const std::wstring exe = ExecutablePath();
    std::size_t cut = exe.size();
    while (cut > 0 && !IsSeparator(exe[cut - 1])) --cut;
    if (cut == 0) return {};
    // Keep the separator only where it is the whole root ("C:\").
    std::size_t keep = cut - 1;
    if (keep == 0 || (keep == 2 && exe[1] == L':')) keep = cut;
    return win32::Utf8(std::wstring_view(exe).substr(0, keep));
  } catch (const Failure&) {
    return {};
  }
}

std::string AppTitle() {
  if (std::optional<std::string> title = host::SetTitle()) return *std::move(title);
  try {
    const std::wstring exe = ExecutablePath();
    std::size_t start = exe.size();
    while (start > 0 && !IsSeparator(exe[start - 1])) --start;
    return host::TitleOfFileName(win32::Utf8(std::wstring_view(exe).substr(start)));
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace platform
