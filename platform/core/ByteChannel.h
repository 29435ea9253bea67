/// \file
/// What a text stream needs of the system: an open regular file to read
/// some bytes from or write some bytes to. Each component implements it
/// over its own calls (a POSIX descriptor, a Windows handle); the stream
/// itself (BufferedTextStream.h) is written once over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zk_platform_export.h"

namespace platform::core {

class ZK_PLATFORM_EXPORT ByteChannel {
 public:
  virtual ~ByteChannel() = default;

  /// Reads at most `size` (> 0) bytes into `data` and returns how many; 0 at
  /// the end of the file. Fails with the component's failure number
  /// (platform::Failure); an interrupted call is tried again, not reported.
  virtual std::size_t ReadSome(char* data, std::size_t size) = 0;

  /// Writes at most `size` (> 0) bytes of `data` and returns how many, at
  /// least one. Fails with the component's failure number (61 for a full
  /// disk).
  virtual std::size_t WriteSome(const char* data, std::size_t size) = 0;

  /// Gives the file back; the channel is closed afterwards whatever
  /// happens. Fails where the system reported an error while closing (a
  /// write that failed late). Called once at most.
  virtual void Close() = 0;

  /// How many bytes are left to read, where the system knows it (a regular
  /// file's size less the position); -1 where it does not. A hint: the file
  /// may grow or shrink.
  virtual std::int64_t Remaining() noexcept { return -1; }
};

}  // namespace platform::core
