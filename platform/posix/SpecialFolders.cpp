#include "platform/posix/SpecialFolders.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"

namespace platform::posix {
namespace {

class LinuxSpecialFolders final : public core::SpecialPrimitives {
 public:
  std::string SpecialFolder(std::int32_t folder) override {
    if (folder != specialfolder::kTemporaryFolder) Raise(err::kInvalidCall);
    return TemporaryFolder();
  }
  std::string FileVersion(const std::string&) override { return {}; }
};

}  // namespace

std::string TemporaryFolder() {
  // getenv's answer is copied at once; the process sets no variables.
  const char* tmpdir = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe)
  if (tmpdir != nullptr && tmpdir[0] == '/') {
    struct stat st {};
    // stat follows links, so a link to a folder passes, while a missing path or a plain file falls
    // through to /tmp.
    if (::stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) return tmpdir;
  }
  return "/tmp";
}

core::SpecialPrimitives& SpecialFolders() noexcept {
  static LinuxSpecialFolders folders;
  return folders;
}

}  // namespace platform::posix
