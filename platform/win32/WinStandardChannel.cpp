#include "platform/win32/WinStandardChannel.h"

#include <algorithm>

#include "platform/Failure.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinError.h"

namespace platform::win32 {
namespace {

class StandardHandleChannel final : public core::ByteChannel {
 public:
  explicit StandardHandleChannel(HANDLE handle) noexcept : handle_(handle) {}

  std::size_t ReadSome(char* data, std::size_t size) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_, data, want, &got, nullptr)) {
      const DWORD e = GetLastError();
      if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) return 0;
      RaiseError(e);
    }
    return got;
  }

  std::size_t WriteSome(const char* data, std::size_t size) override {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(handle_, data, n, &written, nullptr)) RaiseLastError();
    if (written == 0) Raise(err::kPathFileAccess);
    return written;
  }

  // The handle stays the process's.
  void Close() override {}

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<core::ByteChannel> StandardChannel(std::int32_t which) {
  static constexpr DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (which < 0 || which > 2) Raise(err::kInvalidCall);
  const HANDLE handle = GetStdHandle(kHandles[which]);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) Raise(err::kBadFileName);
  return std::make_unique<StandardHandleChannel>(handle);
}

}  // namespace platform::win32
