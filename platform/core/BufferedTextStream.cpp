#include "platform/core/BufferedTextStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/EventPump.h"
#include "platform/Failure.h"
#include "platform/StreamText.h"

namespace platform::core {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;
constexpr std::size_t kYieldBytes = std::size_t{2} << 20;  // a few ms of reading
using stream::kLineEnd;

class BufferedTextStream final : public TextStream {
 public:
  BufferedTextStream(std::unique_ptr<ByteChannel> channel, bool reading)
      : channel_(std::move(channel)), reading_(reading), buffer_(new char[kBufferSize]) {}

  ~BufferedTextStream() override {
    if (closed_) return;
    if (!reading_) {
      try {
        Flush();
      } catch (...) {
        // Nobody is left to tell; the bytes that could be written are.
      }
    }
    try {
      channel_->Close();
    } catch (...) {
      // The same: nobody to tell.
    }
  }

  // A second Close does nothing. The channel is given back also when the
  // flush fails; an error of the close itself is reported for a stream
  // that wrote (bytes may be lost), not for one that read.
  void Close() override {
    if (closed_) return;
    closed_ = true;
    try {
      if (!reading_) Flush();
    } catch (...) {
      CloseQuietly();
      throw;
    }
    if (reading_) {
      CloseQuietly();
    } else {
      channel_->Close();
    }
  }

  bool AtEndOfLine() override {
    return Reading([&] { return AtEndOfLineBody(); });
  }

  bool AtEndOfStream() override {
    return Reading([&] { return begin_ == end_ && Ensure(1) == 0; });
  }

  std::string ReadLine() override {
    return Reading([&] { return ReadLineBody(); });
  }

  std::string ReadAll() override {
    return Reading([&] { return ReadAllBody(); });
  }

  void Write(const std::string& text) override {
    CheckWriting();
    Put(text.data(), text.size());
  }

  void WriteLine(const std::string& text) override {
    CheckWriting();
    Put(text.data(), text.size());
    Put(kLineEnd, stream::kLineEndSize);
  }

  void WriteBlankLines(std::int32_t lines) override {
    CheckWriting();
    stream::PutBlankLines(lines, [this](const char* data, std::size_t size) { Put(data, size); });
  }

 private:
  bool AtEndOfLineBody() {
    if (Ensure(1) == 0) return true;
    const char c = buffer_[begin_];
    if (c == '\n') return true;
    return c == '\r' && Ensure(2) >= 2 && buffer_[begin_ + 1] == '\n';
  }

  std::string ReadLineBody() {
    if (begin_ == end_ && Ensure(1) == 0) Raise(err::kInputPastEnd);
    const char* from = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    // Most lines lie whole in the buffer: one string, made to size.
    if (const void* lf = std::memchr(from, '\n', available)) {
      std::size_t length = static_cast<const char*>(lf) - from;
      begin_ += length + 1;
      if (length > 0 && from[length - 1] == '\r') --length;
      return std::string(from, length);
    }
    // A line that goes on past the buffer is gathered piece by piece; its
    // CR LF may be split between two pieces. Past stream::kMaxLineBytes it
    // fails with 7, which breaks the stream (Reading). Every kYieldBytes
    // gathered, the window may process its events (platform::DoEvents), so
    // that a long line keeps it answering on a slow file system too.
    std::string line(from, available);
    begin_ = end_;
    std::size_t yieldAt = kYieldBytes;
    while (Ensure(1) != 0) {
      if (line.size() >= yieldAt) {
        yieldAt += kYieldBytes;
        DoEvents();
      }
      from = buffer_.get() + begin_;
      available = end_ - begin_;
      if (const void* lf = std::memchr(from, '\n', available)) {
        const std::size_t length = static_cast<const char*>(lf) - from;
        Gather(line, from, length);
        begin_ += length + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > stream::kMaxLineBytes) Raise(err::kOutOfMemory);
        return line;
      }
      Gather(line, from, available);
      begin_ = end_;
    }
    if (line.size() > stream::kMaxLineBytes) Raise(err::kOutOfMemory);
    return line;  // the last line, without a line end
  }

  // Appends a piece to a long line, failing with 7 once the line (with a CR
  // that may end it) is past the bound. The line's memory grows by doubling
  // but never past the bound and one buffer.
  static void Gather(std::string& line, const char* from, std::size_t size) {
    constexpr std::size_t kMost = stream::kMaxLineBytes + 1;
    if (line.size() + size > line.capacity())
      line.reserve(std::min(std::max(line.capacity() * 2, line.size() + size), kMost + kBufferSize));
    line.append(from, size);
    if (line.size() > kMost) Raise(err::kOutOfMemory);
  }

  std::string ReadAllBody() {
    if (Ensure(1) == 0) Raise(err::kInputPastEnd);
    std::string all;
    if (const std::int64_t left = channel_->Remaining(); left > 0) {
      all.reserve(static_cast<std::size_t>(left) + (end_ - begin_));
    }
    do {
      all.append(buffer_.get() + begin_, end_ - begin_);
      begin_ = end_;
    } while (Ensure(1) != 0);
    return all;
  }

  // Runs the body of a reading member. A failure other than the end of the
  // stream (62) may come after part of the text was taken from the buffer
  // or the file, so it breaks the stream: every later reading member fails
  // with the same number, and no later read hands out the rest of a line
  // as if it were a line.
  template <class Body>
  auto Reading(Body body) -> decltype(body()) {
    CheckReading();
    try {
      return body();
    } catch (...) {
      const Failure failure = CurrentFailure();
      if (failure.Number() != err::kInputPastEnd) broken_ = failure.Number();
      throw;
    }
  }
  void CheckReading() const {
    if (closed_ || !reading_ || broken_ != 0) RaiseNotReadable();
  }
  void CheckWriting() const {
    if (closed_ || reading_) RaiseNotWritable();
  }
  [[noreturn, gnu::noinline]] void RaiseNotReadable() const {
    if (!closed_ && reading_) Raise(broken_);
    Raise(closed_ ? err::kBadFileName : err::kBadFileMode);
  }
  [[noreturn, gnu::noinline]] void RaiseNotWritable() const {
    Raise(closed_ ? err::kBadFileName : err::kBadFileMode);
  }

  // Reading: makes at least `want` bytes (at most the buffer's size)
  // available from begin_, unless the file ends first; returns how many are.
  std::size_t Ensure(std::size_t want) {
    if (end_ - begin_ >= want || atEnd_) return end_ - begin_;
    return Fill(want);
  }

  // The slow part of Ensure: reads until `want` bytes are there or the file
  // ends.
  [[gnu::noinline]] std::size_t Fill(std::size_t want) {
    while (end_ - begin_ < want && !atEnd_) {
      if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      const std::size_t n = channel_->ReadSome(buffer_.get() + end_, kBufferSize - end_);
      if (n == 0) atEnd_ = true;
      end_ += n;
    }
    return end_ - begin_;
  }

  // Writing: the bytes pending in the buffer are [begin_, end_).
  void Put(const char* data, std::size_t size) {
    if (size <= kBufferSize - end_) {
      std::memcpy(buffer_.get() + end_, data, size);
      end_ += size;
      return;
    }
    Flush();
    if (size >= kBufferSize) {
      WriteAll(data, size);
      return;
    }
    std::memcpy(buffer_.get(), data, size);
    end_ = size;
  }

  // Writes every pending byte. On a failure the bytes not written stay
  // pending, to be tried again.
  void Flush() {
    while (begin_ < end_) begin_ += channel_->WriteSome(buffer_.get() + begin_, end_ - begin_);
    begin_ = end_ = 0;
  }

  // Writes a text too long for the buffer straight to the file.
  void WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t n = channel_->WriteSome(data, size);
      data += n;
      size -= n;
    }
  }

  void CloseQuietly() noexcept {
    try {
      channel_->Close();
    } catch (...) {
      // A stream that read loses nothing by it.
    }
  }

  std::unique_ptr<ByteChannel> channel_;
  const bool reading_;
  bool closed_ = false;
  bool atEnd_ = false;       // reading: the channel reported the end
  std::int32_t broken_ = 0;  // reading: the number of the failure that broke the stream
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

Ref<TextStream> MakeBufferedTextStream(std::unique_ptr<ByteChannel> channel, bool reading) {
  return std::make_shared<BufferedTextStream>(std::move(channel), reading);
}

}  // namespace platform::core
