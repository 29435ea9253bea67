/// \file
/// The channel of the Windows component's text streams: a handle read and
/// written some bytes at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/core/ByteChannel.h"
#include "platform/host/win32/WinApi.h"

namespace platform::win32 {

/// A channel over `handle`. With `owned` the channel closes it (Close, or
/// when released without Close); otherwise the handle stays its owner's
/// (the process's standard handles) and Close gives it back. A pipe whose
/// writer is gone is the end of the input.
/// `path` is the full path of the file open there, named in the cause of a
/// failed read, write or close ("" for a standard stream).
std::unique_ptr<core::ByteChannel> MakeHandleChannel(HANDLE handle, bool owned,
                                                     std::wstring path = {});

}  // namespace platform::win32
