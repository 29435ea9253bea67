/// \file
/// What every component's text stream writes the same way: the line end and
/// the blank lines. Header-only and internal (not installed).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/api/Failure.h"

namespace platform::stream {

/// Every line a text stream writes ends in CR LF.
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr std::size_t kLineEndSize = 2;

/// The longest line ReadLine hands out: 16 MiB, without its line end. A
/// longer line fails with 7 (Out of memory) once this many bytes and one
/// more are gathered, and breaks the stream: every later reading member
/// fails with 7. So a file without line breaks (a 512 MiB dump, a file that
/// never ends such as /proc/self/pagemap) costs one bounded read, which
/// takes a few milliseconds, instead of all the memory there is. Big
/// enough for any text a person reads line by line.
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

/// The most that ReadAll, and Read(n), hand out at once: 64 MiB of text. A
/// longer rest fails with 7 (Out of memory) as soon as more than this many
/// bytes would be gathered, without gathering them, and breaks the stream
/// as a line past kMaxLineBytes does. So a file that never ends (such as
/// /proc/self/pagemap) costs one bounded read instead of all the memory
/// there is; a program reads a larger text by lines or in pieces.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;

/// Hands `lines` line ends to `put(data, size)` in blocks of a few KiB, so
/// that a large count costs few calls and no buffer of its size. A negative
/// count fails with 5 before anything is written.
template <class Put>
void PutBlankLines(std::int32_t lines, Put&& put) {
  if (lines < 0) Raise(err::kInvalidCall);
  static const std::string block = [] {
    std::string b;
    for (int i = 0; i < 2048; ++i) b += kLineEnd;
    return b;
  }();
  std::size_t bytes = static_cast<std::size_t>(lines) * kLineEndSize;
  while (bytes > 0) {
    const std::size_t n = std::min(bytes, block.size());
    put(block.data(), n);
    bytes -= n;
  }
}

}  // namespace platform::stream
