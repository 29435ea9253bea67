// The host services of POSIX systems (platform/Host.h); Windows has its own
// in platform/win32/HostWin32.cpp.
#include "platform/Host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Failure.h"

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

// The full path of the running executable, or empty.
std::string ExecutablePath() {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

bool IsSeparator(char c) { return c == '/'; }

std::string SystemCurrentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    if (errno != ERANGE) {
      if (errno == ENOENT) Raise(err::kPathNotFound);
      if (errno == EACCES) Raise(err::kPermissionDenied);
      Raise(err::kPathFileAccess);
    }
    buf.resize(buf.size() * 2);
  }
}

LocalTime SystemLocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

std::string AppPath() {
  std::string exe = ExecutablePath();
  size_t cut = exe.size();
  while (cut > 0 && !IsSeparator(exe[cut - 1])) --cut;
  if (cut == 0) return {};
  // Keep the separator only where it is the whole root ("/", "C:\").
  size_t keep = cut - 1;
  if (keep == 0 || (keep == 2 && exe[1] == ':')) keep = cut;
  return exe.substr(0, keep);
}

std::string AppTitle() {
  {
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    if (h.titleSet) return h.title;
  }
  std::string exe = ExecutablePath();
  size_t start = exe.size();
  while (start > 0 && !IsSeparator(exe[start - 1])) --start;
  std::string name = exe.substr(start);
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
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
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // One write() with O_APPEND puts the whole entry at the end in one piece;
  // only a full disk or a signal can make it short, and then the rest
  // follows as best it can.
  bool ok = true;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return (::close(fd) == 0) && ok;
}

std::string LogFileText(std::string_view text) noexcept {
  try {
    return std::string(text);
  } catch (...) {
    return {};
  }
}

}  // namespace platform
