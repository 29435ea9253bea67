#include "platform/posix/StandardChannel.h"

#include <unistd.h>

#include "platform/api/Failure.h"
#include "platform/posix/FdChannel.h"

namespace platform::posix {

std::unique_ptr<core::ByteChannel> StandardChannel(std::int32_t which) {
  if (which < 0 || which > 2) Raise(err::kInvalidCall);
  static constexpr int kDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  return MakeFdChannel(kDescriptors[which], false);
}

}  // namespace platform::posix
