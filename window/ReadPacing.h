/// \file
/// The pacing of the loops that yield (Read File, the folder-chain walk
/// behind CreateFolder) and the batches Read File's lines go into a box in:
/// one rule for every window, whatever its toolkit.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zelkarin {

/// A pass of the event loop lays out and paints the window, a millisecond or
/// two, while the loops that yield do so after steps of a few microseconds:
/// passing on every call would spend nearly all their time painting. So a
/// window's event pump passes when kPassInterval has gone by since its last
/// pass, and the window still gets a pass at least every kPassInterval (and
/// one step) while a loop keeps yielding.
inline constexpr std::chrono::milliseconds kPassInterval{10};

/// When a window's event pump passes: Due() is true before the first pass
/// and once kPassInterval has gone by since Passed() was last called.
class PassPacer {
 public:
  bool Due() const { return Clock::now() - last_ >= kPassInterval; }
  void Passed() { last_ = Clock::now(); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_{};  // none yet
};

/// Read File's whole lines go into the box in batches of this many: laying
/// out the box once per batch instead of once per line is most of what a
/// long file costs, and a batch of 512 80-character lines takes about a
/// millisecond to go in. A window puts its batch into the box when it is
/// full, before anything else reads or changes the box, before every pass of
/// its event loop and when the command ends, so nobody ever finds the box
/// without it.
inline constexpr int kBatchLines = 512;

/// Read File's whole lines on their way into a box, UTF-8, each with the
/// line end the box keeps inside (CR LF unless told otherwise: "\n" for a
/// box that takes LF line ends, which then needs no conversion).
class ReadBatch {
 public:
  explicit ReadBatch(std::string_view lineEnd = "\r\n") : lineEnd_(lineEnd) {}
  /// Adds `line` and its line end. True when the batch holds kBatchLines
  /// lines and is to go into the box now.
  bool Add(std::string_view line) {
    text_.append(line);
    text_.append(lineEnd_);
    return ++lines_ >= kBatchLines;
  }
  bool Empty() const noexcept { return text_.empty(); }
  /// The lines gathered since the last Clear().
  const std::string& Text() const noexcept { return text_; }
  /// Empties the batch (its buffer is kept for the next one).
  void Clear() noexcept {
    text_.clear();
    lines_ = 0;
  }

 private:
  std::string lineEnd_;
  std::string text_;
  int lines_ = 0;
};

}  // namespace zelkarin
