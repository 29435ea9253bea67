#include "testsupport/Processes.h"

#include <dirent.h>
#include <grp.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk_test {

bool PlantLinksUnprivileged(const std::vector<std::pair<std::string, std::string>>& links) {
  return RunUnprivileged([&] {
           for (const auto& [target, link] : links) {
             if (::symlink(target.c_str(), link.c_str()) != 0) return 1;
           }
           return 0;
         }) == 0;
}

namespace {

// `body` in a child process, without privileges where `unprivileged` asks
// for it; its exit code, or 255.
int InChild(const std::function<int()>& body, bool unprivileged) {
  // What is still buffered would come out a second time from a child that
  // flushes its own output.
  ::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return 255;
  if (child == 0) {
    if (unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(255);
      }
    }
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

}  // namespace

int RunUnprivileged(const std::function<int()>& body) { return InChild(body, true); }

int RunInChild(const std::function<int()>& body) { return InChild(body, false); }

int OpenDescriptorCount() {
  int count = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') ++count;
  }
  ::closedir(d);
  return count - 1;  // the descriptor of the listing itself
}

}  // namespace zk_test
