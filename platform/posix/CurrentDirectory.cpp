#include "platform/CurrentDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Hook.h"
#include "platform/posix/Errno.h"

namespace platform {
namespace {

Hook<CurrentDirectoryHook>& TheHook() {
  static Hook<CurrentDirectoryHook> hook;
  return hook;
}

std::string SystemCurrentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    // ERANGE means only that the buffer is too short: it doubles, from 256 to 512, and the call
    // repeats.
    if (errno != ERANGE) posix::RaiseErrno(errno, posix::Missing::kFolder);
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string CurrentDirectory() {
  CurrentDirectoryHook hook = TheHook().Get();
  return hook ? hook() : SystemCurrentDirectory();
}

CurrentDirectoryHook SetCurrentDirectoryHook(CurrentDirectoryHook hook) {
  return TheHook().Exchange(std::move(hook));
}

}  // namespace platform
