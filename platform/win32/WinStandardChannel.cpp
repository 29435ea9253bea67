#include "platform/win32/WinStandardChannel.h"

#include "platform/api/Failure.h"
#include "platform/host/win32/WinApi.h"
#include "platform/win32/WinHandleChannel.h"

namespace platform::win32 {

std::unique_ptr<core::ByteChannel> StandardChannel(std::int32_t which) {
  static constexpr DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  // Checked before `which` indexes kHandles, whose three entries stand in the order 0, 1, 2.
  if (which < 0 || which > 2) Raise(err::kInvalidCall);
  const HANDLE handle = GetStdHandle(kHandles[which]);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) Raise(err::kBadFileName);
  return MakeHandleChannel(handle, false);
}

}  // namespace platform::win32
