#include "platform/host/HostState.h"

#include <mutex>
#include <utility>

#include "platform/host/AppInfo.h"
#include "platform/host/Hook.h"

namespace platform {
namespace {

struct Title {
  std::mutex mutex;
  std::optional<std::string> text;
};

Title& TheTitle() {
  static Title title;
  return title;
}

Hook<CurrentDirectoryHook>& TheCurrentDirectoryHook() {
  static Hook<CurrentDirectoryHook> hook;
  return hook;
}

}  // namespace

void SetAppTitle(std::string title) {
  Title& t = TheTitle();
  std::lock_guard lock(t.mutex);
  t.text = std::move(title);
}

CurrentDirectoryHook SetCurrentDirectoryHook(CurrentDirectoryHook hook) {
  return TheCurrentDirectoryHook().Exchange(std::move(hook));
}

namespace host {

std::optional<std::string> SetTitle() {
  Title& t = TheTitle();
  std::lock_guard lock(t.mutex);
  return t.text;
}

std::string TitleOfFileName(std::string_view fileName) {
  if (const std::size_t dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0)
    fileName = fileName.substr(0, dot);
  return std::string(fileName);
}

CurrentDirectoryHook InstalledCurrentDirectoryHook() { return TheCurrentDirectoryHook().Get(); }

}  // namespace host
}  // namespace platform
