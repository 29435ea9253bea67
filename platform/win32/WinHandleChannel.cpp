#include "platform/win32/WinHandleChannel.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/host/win32/WinError.h"

namespace platform::win32 {
namespace {

class HandleChannel final : public core::ByteChannel {
 public:
  HandleChannel(HANDLE handle, bool owned, std::wstring path) noexcept
      : handle_(handle), owned_(owned), path_(std::move(path)) {}
  HandleChannel(const HandleChannel&) = delete;
  HandleChannel& operator=(const HandleChannel&) = delete;
  ~HandleChannel() override {
    if (owned_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  std::size_t ReadSome(char* data, std::size_t size) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_, data, want, &got, nullptr)) {
      const DWORD e = GetLastError();
      if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) return 0;
      RaiseError(e, "ReadFile", path_);
    }
    return got;
  }

  std::size_t WriteSome(const char* data, std::size_t size) override {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(handle_, data, n, &written, nullptr)) RaiseLastError("WriteFile", path_);
    if (written == 0) Raise(err::kPathFileAccess, Cause(0, "WriteFile", path_));
    return written;
  }

  void Close() override {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    if (owned_ && !CloseHandle(handle)) RaiseLastError("CloseHandle", path_);
  }

  std::int64_t Remaining() noexcept override {
    LARGE_INTEGER size, at, zero{};
    if (!GetFileSizeEx(handle_, &size) || !SetFilePointerEx(handle_, zero, &at, FILE_CURRENT) ||
        size.QuadPart <= at.QuadPart) {
      return -1;
    }
    return size.QuadPart - at.QuadPart;
  }

 private:
  HANDLE handle_;
  const bool owned_;
  const std::wstring path_;
};

}  // namespace

std::unique_ptr<core::ByteChannel> MakeHandleChannel(HANDLE handle, bool owned, std::wstring path) {
  return std::make_unique<HandleChannel>(handle, owned, std::move(path));
}

}  // namespace platform::win32
