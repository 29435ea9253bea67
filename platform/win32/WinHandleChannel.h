// The channel of the Windows component's text streams: a handle read and
// written some bytes at a time.
#pragma once

#include <memory>

#include "platform/core/ByteChannel.h"
#include "platform/host/win32/WinApi.h"

namespace platform::win32 {

// A channel over `handle`. With `owned` the channel closes it (Close, or
// when released without Close); otherwise the handle stays its owner's
// (the process's standard handles) and Close gives it back. A pipe whose
// writer is gone is the end of the input.
std::unique_ptr<core::ByteChannel> MakeHandleChannel(HANDLE handle, bool owned);

}  // namespace platform::win32
