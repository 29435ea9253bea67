/// \file
/// The channel of the POSIX component's text streams: a descriptor read and
/// written some bytes at a time, interrupted calls tried again.
#pragma once

#include <memory>
#include <string>

#include "platform/core/ByteChannel.h"

namespace platform::posix {

/// A channel over the descriptor `fd`. With `owned` the channel closes it
/// (Close, or when released without Close); otherwise the descriptor stays
/// its owner's (the process's standard streams) and Close gives it back.
/// `path` is the full path of the file open there, named in the cause of a
/// failed read, write or close ("" for a standard stream).
std::unique_ptr<core::ByteChannel> MakeFdChannel(int fd, bool owned, std::string path = {});

}  // namespace platform::posix
