/// \file
/// The channels of the process's standard streams, for the text streams of
/// GetStandardStream: standard input to read, standard output and standard
/// error to write.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/ByteChannel.h"

namespace platform::posix {

/// The channel over descriptor 0, 1 or 2 for `which` (0 StdIn, 1 StdOut,
/// 2 StdErr); any other number fails with 5. The descriptor is the
/// process's: Close gives it back without closing it, so the process keeps
/// its standard stream. What it is (a terminal, a pipe, a file) does not
/// matter: a read waits for input as the process's own reads do, and a
/// terminal's end of input (Ctrl-D) is the end of the stream. A failure of
/// the system is the component's number (a write to a pipe whose reader is
/// gone, with SIGPIPE ignored, is 75).
std::unique_ptr<core::ByteChannel> StandardChannel(std::int32_t which);

}  // namespace platform::posix
