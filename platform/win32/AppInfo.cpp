// The program's own information on Windows (platform/AppInfo.h): the
// executable's path from GetModuleFileNameW.
#include "platform/AppInfo.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinText.h"

namespace platform {
namespace {

struct Title {
  std::mutex mutex;
  std::string text;
  bool set = false;
};

Title& TheTitle() {
  static Title title;
  return title;
}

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
  {
    Title& t = TheTitle();
    std::lock_guard lock(t.mutex);
    if (t.set) return t.text;
  }
  try {
    const std::wstring exe = ExecutablePath();
    std::size_t start = exe.size();
    while (start > 0 && !IsSeparator(exe[start - 1])) --start;
    std::wstring name = exe.substr(start);
    if (std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
    return win32::Utf8(name);
  } catch (const Failure&) {
    return {};
  }
}

void SetAppTitle(std::string title) {
  Title& t = TheTitle();
  std::lock_guard lock(t.mutex);
  t.text = std::move(title);
  t.set = true;
}

}  // namespace platform
