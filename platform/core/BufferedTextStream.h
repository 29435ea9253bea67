// The one text stream of every component, over a ByteChannel: buffered,
// CR LF written, LF and CR LF read, with one contract on every system (see
// platform/FileSystem.h, TextStream).
#pragma once

#include <memory>

#include "platform/FileSystem.h"
#include "platform/core/ByteChannel.h"
#include "zk_platform_export.h"

namespace platform::core {

// A stream over `channel`, for reading or for writing.
ZK_PLATFORM_EXPORT Ref<TextStream> MakeBufferedTextStream(std::unique_ptr<ByteChannel> channel,
                                                          bool reading);

}  // namespace platform::core
