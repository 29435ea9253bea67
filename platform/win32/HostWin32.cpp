// The host services of Windows (platform/Host.h), on the Win32 wide API.
// Texts cross to the system through WinText.h.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/Host.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinPaths.h"
#include "platform/win32/WinText.h"

namespace platform {
namespace {

struct Hooks {
  std::mutex mutex;
  std::string title;
  bool titleSet = false;
  CurrentDirectoryHook cwd;
  ClockHook clock;
  EventPump pump;
};

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

template <class T>
T Exchange(T& slot, T value) {
  std::lock_guard lock(TheHooks().mutex);
  return std::exchange(slot, std::move(value));
}

template <class T>
T Get(const T& slot) {
  std::lock_guard lock(TheHooks().mutex);
  return slot;
}

// The full path of the running executable (GetModuleFileNameW), or empty.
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

std::string SystemCurrentDirectory() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) win32::RaiseLastError();
    if (n < buf.size()) return win32::Utf8(std::wstring_view(buf.data(), n));
    buf.resize(n + 1);
  }
}

LocalTime SystemLocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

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
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    if (h.titleSet) return h.title;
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
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  h.title = std::move(title);
  h.titleSet = true;
}

std::string CurrentDirectory() {
  CurrentDirectoryHook hook = Get(TheHooks().cwd);
  return hook ? hook() : SystemCurrentDirectory();
}

CurrentDirectoryHook SetCurrentDirectoryHook(CurrentDirectoryHook hook) {
  return Exchange(TheHooks().cwd, std::move(hook));
}

LocalTime LocalNow() {
  ClockHook hook = Get(TheHooks().clock);
  return hook ? hook() : SystemLocalNow();
}

ClockHook SetClockHook(ClockHook hook) { return Exchange(TheHooks().clock, std::move(hook)); }

void DoEvents() {
  // Copied out so that the pump may replace itself while it runs.
  EventPump pump = Get(TheHooks().pump);
  if (pump) pump();
}

EventPump SetEventPump(EventPump pump) { return Exchange(TheHooks().pump, std::move(pump)); }

bool AppendToFile(const std::string& path, std::string_view bytes) noexcept {
  if (path.empty() || bytes.size() > 0x7fffffffu) return false;
  try {
    // Made full and long-path safe as the component makes its paths.
    const win32::FullPath full = win32::Normalise(path);
    if (full.folderOnly || win32::IsDevicePath(full.full)) return false;
    const std::wstring wide = win32::ApiPath(full.full);
    // Append-only access puts every write at the end of the file, in one
    // piece among concurrent writers. A link is not followed (the log must
    // be a file of its own), nor is anything but a file of a disk written.
    HANDLE h =
        CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileType(h) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info;
    ok = ok && GetFileInformationByHandle(h, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    DWORD written = 0;
    ok = ok && WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
    return CloseHandle(h) && ok;
  } catch (...) {
    return false;
  }
}

std::string LogFileText(std::string_view text) noexcept { return win32::AnsiCodePage(text); }

}  // namespace platform
