/// \file
/// The one text stream of every component, over a ByteChannel: buffered,
/// CR LF written, LF and CR LF read, in UTF-8, UTF-16LE or the system's
/// 8-bit form, with one contract on every system (see platform/api/FileSystem.h,
/// TextStream).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/api/FileSystem.h"
#include "platform/core/ByteChannel.h"
#include "platform/core/TextCodec.h"
#include "zk_platform_export.h"

namespace platform::core {

/// What a stream calls, every few MiB, while it gathers a long line
/// (ReadLine) or passes over one (SkipLine), so that the window may process
/// its events: the component gives its primitives' PumpEvents
/// (Primitives.h), which the host's event pump answers. Empty: the stream
/// calls nothing.
using Pump = std::function<void()>;

/// A stream over `channel`, for reading or for writing, of the text format
/// `format` (tristate):
/// - kTrue: the file is UTF-16LE. A stream that reads skips a byte-order
///   mark (FF FE) at the start and reads the bytes as UTF-16LE whether the
///   mark is there or not; one that writes puts the mark first, unless the
///   channel has bytes already (Remaining() > 0 before anything is written:
///   appending to a file that is not empty).
/// - kFalse and kUseDefault: the system's 8-bit form, converted by
///   `eightBit`, or, where it is null, UTF-8 passed as it is.
/// Any other format fails with 5 (the channel is closed). A long line
/// calls `pump`.
ZK_PLATFORM_EXPORT Ref<TextStream> MakeBufferedTextStream(
    std::unique_ptr<ByteChannel> channel, bool reading, std::int32_t format,
    std::shared_ptr<const EightBitCodec> eightBit = nullptr, Pump pump = {});

/// A stream of the system's default format, bytes as they are.
ZK_PLATFORM_EXPORT Ref<TextStream> MakeBufferedTextStream(std::unique_ptr<ByteChannel> channel,
                                                          bool reading, Pump pump = {});

}  // namespace platform::core
