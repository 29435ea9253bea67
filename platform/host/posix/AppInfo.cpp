#include "platform/host/AppInfo.h"

#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/HostState.h"

namespace platform {
namespace {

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
  if (std::optional<std::string> title = host::SetTitle()) return *std::move(title);
  const std::string exe = ExecutablePath();
  return host::TitleOfFileName(std::string_view(exe).substr(exe.rfind('/') + 1));
}

}  // namespace platform
