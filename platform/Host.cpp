#include "platform/Host.h"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Failure.h"

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
#ifdef _WIN32
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
#else
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
#endif
}

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string SystemCurrentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
#ifdef _WIN32
    if (_getcwd(buf.data(), static_cast<int>(buf.size())) != nullptr) return buf.data();
#else
    if (getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
#endif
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
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

#ifndef _WIN32
// Whether a log file owned by `owner` may be written in the folder that
// holds `path`: in a sticky, world-writable folder only when the caller or
// the folder's owner owns it (the rule of the kernel's protected_regular).
// Asked only for a file that is not the caller's own.
bool MayWriteOthersLog(const std::string& path, uid_t owner) {
  const std::size_t cut = path.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string(".")
                             : cut == 0               ? std::string("/")
                                                      : path.substr(0, cut);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return !shared || owner == st.st_uid;
}

// Opens the file at `path` for appending, as AppendToFile needs it, or
// returns -1. The file must be a regular file with one name: O_NOFOLLOW
// follows no link at the name, O_NONBLOCK keeps a pipe from blocking the
// open (it stays: it does nothing to a regular file), a hard link planted
// to another file is refused, and so is another user's file in a sticky,
// world-writable folder. A new file is made 0600: an error log may hold
// paths that are nobody else's business.
int OpenLogForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                  (st.st_uid == ::geteuid() || MayWriteOthersLog(path, st.st_uid));
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}
#endif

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
#ifdef _WIN32
  int fd = -1;
  if (_sopen_s(&fd, path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _SH_DENYNO,
               _S_IREAD | _S_IWRITE) != 0)
    return false;
  bool ok = _write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) ==
            static_cast<int>(bytes.size());
  return (_close(fd) == 0) && ok;
#else
  const int fd = OpenLogForAppend(path);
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
#endif
}

}  // namespace platform
