// What every component's text stream writes the same way: the line end and
// the blank lines. Header-only and internal (not installed).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Failure.h"

namespace platform::stream {

// Every line a text stream writes ends in CR LF.
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr std::size_t kLineEndSize = 2;

// Hands `lines` line ends to `put(data, size)` in blocks of a few KiB, so
// that a large count costs few calls and no buffer of its size. A negative
// count fails with 5 before anything is written.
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
