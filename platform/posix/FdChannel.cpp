#include "platform/posix/FdChannel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/host/posix/Errno.h"

namespace platform::posix {
namespace {

class FdChannel final : public core::ByteChannel {
 public:
  FdChannel(int fd, bool owned, std::string path) noexcept
      : fd_(fd), owned_(owned), path_(std::move(path)) {}
  FdChannel(const FdChannel&) = delete;
  FdChannel& operator=(const FdChannel&) = delete;
  ~FdChannel() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  std::size_t ReadSome(char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) RaiseErrno(errno, "read", path_);
    }
  }

  std::size_t WriteSome(const char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::write(fd_, data, size);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) Raise(err::kPathFileAccess, SystemCause{0, "write", path_});
      if (errno != EINTR) RaiseErrno(errno, "write", path_);
    }
  }

  void Close() override {
    const int fd = std::exchange(fd_, -1);
    if (owned_ && ::close(fd) != 0) RaiseErrno(errno, "close", path_);
  }

  std::int64_t Remaining() noexcept override {
    struct stat st;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    // At offset 40 of a 100-byte regular file the answer is 60; a pipe, or a position at the end,
    // gives -1.
    if (at < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= at) {
      return -1;
    }
    return static_cast<std::int64_t>(st.st_size - at);
  }

 private:
  int fd_;
  const bool owned_;
  const std::string path_;
};

}  // namespace

std::unique_ptr<core::ByteChannel> MakeFdChannel(int fd, bool owned, std::string path) {
  return std::make_unique<FdChannel>(fd, owned, std::move(path));
}

}  // namespace platform::posix
