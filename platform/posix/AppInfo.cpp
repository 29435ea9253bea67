#include "platform/AppInfo.h"

#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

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
std::string ExecutablePath() {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string AppPath() {
  std::string exe = ExecutablePath();
  size_t cut = exe.rfind('/');
  if (cut == std::string::npos) return {};
  // Keep the separator only where it is the whole root.
  return exe.substr(0, cut == 0 ? 1 : cut);
}

std::string AppTitle() {
  {
    Title& t = TheTitle();
    std::lock_guard lock(t.mutex);
    if (t.set) return t.text;
  }
  std::string exe = ExecutablePath();
  std::string name = exe.substr(exe.rfind('/') + 1);
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void SetAppTitle(std::string title) {
  Title& t = TheTitle();
  std::lock_guard lock(t.mutex);
  t.text = std::move(title);
  t.set = true;
}

}  // namespace platform
