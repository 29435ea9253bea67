#include "platform/posix/StandardChannel.h"

#include <unistd.h>

#include <cerrno>

#include "platform/Failure.h"
#include "platform/posix/Errno.h"

namespace platform::posix {
namespace {

class DescriptorChannel final : public core::ByteChannel {
 public:
  explicit DescriptorChannel(int fd) noexcept : fd_(fd) {}

  std::size_t ReadSome(char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  std::size_t WriteSome(const char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::write(fd_, data, size);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) Raise(err::kPathFileAccess);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  // The descriptor stays the process's.
  void Close() override {}

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<core::ByteChannel> StandardChannel(std::int32_t which) {
  if (which < 0 || which > 2) Raise(err::kInvalidCall);
  static constexpr int kDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  return std::make_unique<DescriptorChannel>(kDescriptors[which]);
}

}  // namespace platform::posix
