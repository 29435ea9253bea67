/// \file
/// The owner of one handle of the system, for the Windows foundations and
/// the component above them.
#pragma once

#include "platform/host/win32/WinApi.h"

namespace platform::win32 {

/// The owner of one handle of the system.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) noexcept : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) {
      Close();
      h_ = o.Release();
    }
    return *this;
  }
  ~UniqueHandle() { Close(); }
  explicit operator bool() const noexcept { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const noexcept { return h_; }
  HANDLE Release() noexcept {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  /// Closes the handle; false when the system reports a failure.
  bool Close() noexcept {
    if (!*this) return true;
    const BOOL ok = CloseHandle(Release());
    return ok != 0;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace platform::win32
