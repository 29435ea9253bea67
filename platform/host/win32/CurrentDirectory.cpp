// The process's current directory on Windows (platform/host/CurrentDirectory.h),
// from GetCurrentDirectoryW.
#include "platform/host/CurrentDirectory.h"

#include <utility>
#include <vector>

#include "platform/host/HostState.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinText.h"

namespace platform {
namespace {

std::string SystemCurrentDirectory() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) win32::RaiseLastError("GetCurrentDirectoryW", {});
    if (n < buf.size()) return win32::Utf8(std::wstring_view(buf.data(), n));
    buf.resize(n + 1);
  }
}

}  // namespace

std::string CurrentDirectory() {
  CurrentDirectoryHook hook = host::InstalledCurrentDirectoryHook();
  return hook ? hook() : SystemCurrentDirectory();
}

}  // namespace platform
