#include "platform/host/CurrentDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/host/HostState.h"
#include "platform/host/posix/Errno.h"

namespace platform {
namespace {

std::string SystemCurrentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    if (errno != ERANGE) posix::RaiseErrno(errno, "getcwd", "", posix::Missing::kFolder);
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string CurrentDirectory() {
  CurrentDirectoryHook hook = host::InstalledCurrentDirectoryHook();
  return hook ? hook() : SystemCurrentDirectory();
}

}  // namespace platform
