/// \file
/// The channels of the process's standard streams on Windows, for the text
/// streams of GetStandardStream: standard input to read, standard output and
/// standard error to write.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/ByteChannel.h"

namespace platform::win32 {

/// The channel over GetStdHandle's handle for `which` (0 StdIn, 1 StdOut,
/// 2 StdErr); any other number fails with 5, and a process that has no such
/// handle (a window program started without one) with 52. The handle is the
/// process's: Close gives it back without closing it. A pipe whose writer is
/// gone is the end of the input.
std::unique_ptr<core::ByteChannel> StandardChannel(std::int32_t which);

}  // namespace platform::win32
