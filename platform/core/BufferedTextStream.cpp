#include "platform/core/BufferedTextStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/core/StreamText.h"

namespace platform::core {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;
constexpr std::size_t kYieldBytes = std::size_t{2} << 20;  // a few ms of reading
// The file's bytes waiting to be decoded (UTF-16, the system's 8-bit form).
constexpr std::size_t kRawSize = std::size_t{64} << 10;
// A long text is converted for a UTF-16 or 8-bit file piece by piece.
constexpr std::size_t kConvertPiece = std::size_t{16} << 10;
// The most UTF-8 bytes one byte of an 8-bit form becomes.
constexpr std::size_t kMostPerEightBitByte = 3;
constexpr char kByteOrderMark[] = "\xFF\xFE";
constexpr char kLineEndUtf16[] = "\r\0\n\0";
constexpr std::size_t kLineEndUtf16Size = 4;
using stream::kLineEnd;

// What the file holds: UTF-8 as it is, UTF-16LE, or the system's 8-bit
// form through its codec. The stream's own buffer holds UTF-8 in every
// form; the two others decode the file's bytes into it.
enum class Form { kBytes, kUtf16, kEightBit };

class BufferedTextStream final : public TextStream {
 public:
  BufferedTextStream(std::unique_ptr<ByteChannel> channel, bool reading, Form form,
                     std::shared_ptr<const EightBitCodec> codec, Pump pump)
      : channel_(std::move(channel)),
        reading_(reading),
        form_(form),
        codec_(std::move(codec)),
        pump_(std::move(pump)),
        buffer_(new char[kBufferSize]) {
    if (reading_ && form_ != Form::kBytes) raw_.reset(new char[kRawSize]);
    // A channel that has written nothing is at the start of its file, so
    // what it has left is the file's size: a file appended to that has
    // bytes already has its mark.
    if (!reading_ && form_ == Form::kUtf16 && channel_->Remaining() <= 0) Put(kByteOrderMark, 2);
  }

  ~BufferedTextStream() override {
    if (closed_) return;
    if (!reading_) {
      try {
        PutCarry();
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
      if (!reading_) {
        PutCarry();
        Flush();
      }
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

  std::string Read(std::int32_t characters) override {
    CheckReading();
    if (characters < 0) Raise(err::kInvalidCall);
    return Reading([&] {
      if (Ensure(1) == 0) Raise(err::kInputPastEnd);
      std::string text;
      text.reserve(std::min<std::size_t>(static_cast<std::size_t>(characters), kBufferSize));
      Take(static_cast<std::size_t>(characters), &text);
      return text;
    });
  }

  void Skip(std::int32_t characters) override {
    CheckReading();
    if (characters < 0) Raise(err::kInvalidCall);
    Reading([&] {
      if (Ensure(1) == 0) Raise(err::kInputPastEnd);
      Take(static_cast<std::size_t>(characters), nullptr);
    });
  }

  void SkipLine() override {
    Reading([&] { SkipLineBody(); });
  }

  std::int32_t Line() override { return Position(line_); }
  std::int32_t Column() override { return Position(column_); }

  void Write(const std::string& text) override {
    CheckWriting();
    Emit(text);
  }

  void WriteLine(const std::string& text) override {
    CheckWriting();
    Emit(text);
    EmitLineEnd();
  }

  void WriteBlankLines(std::int32_t lines) override {
    CheckWriting();
    if (lines > 0 && !carry_.empty()) {
      // The cut character before it is complete no more.
      EmitLineEnd();
      --lines;
    }
    if (form_ == Form::kUtf16) {
      PutBlankLinesUtf16(lines);
      return;
    }
    stream::PutBlankLines(lines, [this](const char* data, std::size_t size) {
      Put(data, size);
      CountLineEnds(size / stream::kLineEndSize);
    });
  }

 private:
  // Lets the window process its events, where the component gave a way.
  void PassEvents() {
    if (pump_) pump_();
  }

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
      CountLineEnds(1);
      if (length > 0 && from[length - 1] == '\r') --length;
      return std::string(from, length);
    }
    return ReadLongLine(from, available);
  }

  // The slow part of ReadLine: a line that is not whole in the buffer.
  [[gnu::noinline]] std::string ReadLongLine(const char* from, std::size_t available) {
    // A line that goes on past the buffer is gathered piece by piece; its
    // CR LF may be split between two pieces. Past stream::kMaxLineBytes it
    // fails with 7, which breaks the stream (Reading). Every kYieldBytes
    // gathered, the window may process its events (pump_), so that a long
    // line keeps it answering on a slow file system too.
    std::string line(from, available);
    begin_ = end_;
    std::size_t yieldAt = kYieldBytes;
    while (Ensure(1) != 0) {
      if (line.size() >= yieldAt) {
        yieldAt += kYieldBytes;
        PassEvents();
      }
      from = buffer_.get() + begin_;
      available = end_ - begin_;
      if (const void* lf = std::memchr(from, '\n', available)) {
        const std::size_t length = static_cast<const char*>(lf) - from;
        Gather(line, from, length);
        begin_ += length + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > stream::kMaxLineBytes) Raise(err::kOutOfMemory);
        CountLineEnds(1);
        return line;
      }
      Gather(line, from, available);
      begin_ = end_;
    }
    if (line.size() > stream::kMaxLineBytes) Raise(err::kOutOfMemory);
    Advance(text::TakeCharacters(line, kAll, true));
    return line;  // the last line, without a line end
  }

  // Passes over the rest of the line as ReadLine reads it, without
  // gathering it (so without its bound), and lets the window process its
  // events as ReadLine does.
  void SkipLineBody() {
    if (begin_ == end_ && Ensure(1) == 0) Raise(err::kInputPastEnd);
    std::size_t passed = 0;
    std::size_t yieldAt = kYieldBytes;
    while (Ensure(1) != 0) {
      const char* from = buffer_.get() + begin_;
      const std::size_t available = end_ - begin_;
      if (const void* lf = std::memchr(from, '\n', available)) {
        begin_ += static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
        CountLineEnds(1);
        return;
      }
      // The line may be the last: its characters count for Column. A
      // character cut by the end of the buffer is counted with the bytes
      // that complete it.
      if (available < 4 && !atEnd_) {
        Fill(4);
        continue;
      }
      const text::Tally t = text::TakeCharacters({from, available}, kAll, atEnd_);
      Advance(t);
      begin_ += t.bytes;
      passed += t.bytes;
      if (passed >= yieldAt) {
        yieldAt += kYieldBytes;
        PassEvents();
      }
    }
  }

  // Takes at most `most` characters (all there are when fewer are left),
  // appending them to `text` where it is not null. A character is never
  // cut: with 4 bytes or the end of the file in the buffer, the first one
  // can be decided.
  void Take(std::size_t most, std::string* text) {
    while (most > 0) {
      std::size_t available = end_ - begin_;
      if (available < 4 && !atEnd_) available = Fill(4);
      if (available == 0) return;
      const char* from = buffer_.get() + begin_;
      const text::Tally t = text::TakeCharacters({from, available}, most, atEnd_);
      if (text != nullptr) {
        // Read(n) gathers no more than ReadAll hands out.
        if (t.bytes > stream::kMaxTextBytes - text->size()) Raise(err::kOutOfMemory);
        text->append(from, t.bytes);
      }
      begin_ += t.bytes;
      most -= t.characters;
      Advance(t);
    }
  }

  // Line and Column after the characters of `t`.
  void Advance(const text::Tally& t) noexcept {
    if (t.lineEnds > 0) {
      line_ += static_cast<std::int64_t>(t.lineEnds);
      column_ = 1 + static_cast<std::int64_t>(t.afterLast);
    } else {
      column_ += static_cast<std::int64_t>(t.characters);
    }
  }
  void CountLineEnds(std::size_t lineEnds) noexcept {
    line_ += static_cast<std::int64_t>(lineEnds);
    column_ = 1;
  }

  // Line and Column answer on either stream; after Close 52, and on a
  // stream that a failed read broke, that read's number: where it left
  // the stream is not known.
  std::int32_t Position(std::int64_t value) const {
    if (closed_) Raise(err::kBadFileName);
    if (broken_ != 0) Raise(broken_);
    if (value > std::numeric_limits<std::int32_t>::max()) Raise(err::kOverflow);
    return static_cast<std::int32_t>(value);
  }

  // Appends a piece to a long line, failing with 7 once the line (with a CR
  // that may end it) is past the bound. The line's memory grows by doubling
  // but never past the bound and one buffer.
  static void Gather(std::string& line, const char* from, std::size_t size) {
    constexpr std::size_t kMost = stream::kMaxLineBytes + 1;
    if (line.size() + size > line.capacity())
      line.reserve(
          std::min(std::max(line.capacity() * 2, line.size() + size), kMost + kBufferSize));
    line.append(from, size);
    if (line.size() > kMost) Raise(err::kOutOfMemory);
  }

  // The rest of the stream, up to stream::kMaxTextBytes: a longer rest
  // fails with 7 before the bytes past the bound are taken, and breaks the
  // stream (Reading). The string is made to the size the file tells where
  // it tells one, and grows by doubling otherwise, never past the bound.
  std::string ReadAllBody() {
    if (Ensure(1) == 0) Raise(err::kInputPastEnd);
    constexpr std::size_t kMost = stream::kMaxTextBytes;
    std::string all;
    if (std::int64_t left = channel_->Remaining(); left > 0) {
      if (form_ == Form::kUtf16) left /= 2;  // as many characters, most of them ASCII
      const std::uint64_t want = static_cast<std::uint64_t>(left) + (end_ - begin_);
      all.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(want, kMost)));
    }
    do {
      const std::size_t size = end_ - begin_;
      if (size > kMost - all.size()) Raise(err::kOutOfMemory);
      if (all.size() + size > all.capacity()) {
        all.reserve(std::min(std::max(all.capacity() * 2, all.size() + size), kMost));
      }
      all.append(buffer_.get() + begin_, size);
      begin_ = end_;
    } while (Ensure(1) != 0);
    Advance(text::TakeCharacters(all, kAll, true));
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
      if (form_ != Form::kBytes) {
        Decode();
        continue;
      }
      const std::size_t n = channel_->ReadSome(buffer_.get() + end_, kBufferSize - end_);
      if (n == 0) atEnd_ = true;
      end_ += n;
    }
    return end_ - begin_;
  }

  // One step of a form that is decoded: reads the file's bytes when fewer
  // than a character's are waiting, else decodes what waits into the free
  // part of the buffer. The stream is at its end once the file is and
  // every byte is decoded (a last odd byte or lone surrogate included).
  void Decode() {
    std::size_t waiting = rawEnd_ - rawBegin_;
    if (waiting < 4 && !rawAtEnd_) {
      std::memmove(raw_.get(), raw_.get() + rawBegin_, waiting);
      rawBegin_ = 0;
      rawEnd_ = waiting;
      const std::size_t n = channel_->ReadSome(raw_.get() + rawEnd_, kRawSize - rawEnd_);
      if (n == 0) rawAtEnd_ = true;
      rawEnd_ += n;
      return;
    }
    if (!markPassed_) {
      markPassed_ = true;
      if (form_ == Form::kUtf16 && waiting >= 2 &&
          std::memcmp(raw_.get(), kByteOrderMark, 2) == 0) {
        rawBegin_ += 2;
        waiting -= 2;
      }
    }
    const char* from = raw_.get() + rawBegin_;
    char* to = buffer_.get() + end_;
    const std::size_t room = kBufferSize - end_;
    if (form_ == Form::kUtf16) {
      const text::Decoded d = text::DecodeUtf16(from, waiting, rawAtEnd_, to, room);
      rawBegin_ += d.used;
      end_ += d.made;
    } else {
      const std::size_t take = std::min(waiting, room / kMostPerEightBitByte);
      decoded_.clear();
      std::size_t used = codec_->ToUtf8({from, take}, rawAtEnd_ && take == waiting, decoded_);
      // A codec keeps back at most the start of one character: one that
      // took nothing of these bytes is made to, so that the stream goes on.
      if (used == 0) used = codec_->ToUtf8({from, take}, true, decoded_);
      rawBegin_ += used;
      // The codec makes at most kMostPerEightBitByte a byte; one that
      // made more would have its text cut, which is refused instead.
      if (decoded_.size() > room) Raise(err::kInternal);
      std::memcpy(to, decoded_.data(), decoded_.size());
      end_ += decoded_.size();
    }
    if (rawAtEnd_ && rawBegin_ == rawEnd_) atEnd_ = true;
  }

  // Writing: `text` in the file's form. A character that the end of the
  // text cuts (the first bytes of a well-formed sequence) is kept in
  // carry_ and written with the next text, so that a character written in
  // two pieces is one character; a stream that closes with one writes its
  // bytes as they are (UTF-8) or as U+FFFD each (UTF-16). Line and Column
  // count what went to the buffer.
  void Emit(std::string_view piece) {
    std::string_view all = piece;
    if (!carry_.empty()) {
      joined_.assign(carry_).append(piece);
      all = joined_;
    }
    const std::size_t whole = all.size() - text::IncompleteTail(all);
    if (form_ == Form::kBytes) {
      Put(piece.data(), piece.size());
      Advance(text::TakeCharacters(all.substr(0, whole), kAll, true));
    } else {
      for (std::size_t at = 0; at < whole;) {
        std::size_t end = std::min(whole, at + kConvertPiece);
        if (end < whole) end -= text::IncompleteTail(all.substr(at, end - at));
        PutConverted(all.substr(at, end - at));
        carry_.clear();  // its bytes went first
        at = end;
      }
    }
    carry_.assign(all.substr(whole));
  }

  // Writes a line end; the count needs no scan when nothing is carried.
  void EmitLineEnd() {
    if (!carry_.empty()) {
      Emit({kLineEnd, stream::kLineEndSize});
    } else if (form_ == Form::kUtf16) {
      Put(kLineEndUtf16, kLineEndUtf16Size);
      CountLineEnds(1);
    } else {
      Put(kLineEnd, stream::kLineEndSize);
      CountLineEnds(1);
    }
  }

  // Whole characters in the form of a UTF-16 or 8-bit file.
  void PutConverted(std::string_view chars) {
    converted_.clear();
    if (form_ == Form::kUtf16) {
      text::EncodeUtf16(chars, converted_);
    } else {
      codec_->FromUtf8(chars, converted_);
    }
    Put(converted_.data(), converted_.size());
    Advance(text::TakeCharacters(chars, kAll, true));
  }

  // A character cut when the stream closes is complete no more.
  void PutCarry() {
    if (carry_.empty()) return;
    if (form_ == Form::kBytes) {
      Advance(text::TakeCharacters(carry_, kAll, true));
    } else {
      PutConverted(carry_);
    }
    carry_.clear();
  }

  void PutBlankLinesUtf16(std::int32_t lines) {
    if (lines < 0) Raise(err::kInvalidCall);
    static const std::string block = [] {
      std::string b;
      for (int i = 0; i < 1024; ++i) b.append(kLineEndUtf16, kLineEndUtf16Size);
      return b;
    }();
    std::size_t bytes = static_cast<std::size_t>(lines) * kLineEndUtf16Size;
    while (bytes > 0) {
      const std::size_t n = std::min(bytes, block.size());
      Put(block.data(), n);
      CountLineEnds(n / kLineEndUtf16Size);
      bytes -= n;
    }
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

  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  std::unique_ptr<ByteChannel> channel_;
  const bool reading_;
  const Form form_;
  const std::shared_ptr<const EightBitCodec> codec_;  // kEightBit
  const Pump pump_;                                   // empty: nothing to call
  bool closed_ = false;
  bool atEnd_ = false;              // reading: the channel reported the end, all is decoded
  std::int32_t broken_ = 0;         // reading: the number of the failure that broke the stream
  std::unique_ptr<char[]> buffer_;  // UTF-8 in every form
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int64_t line_ = 1;
  std::int64_t column_ = 1;

  // Reading a form that is decoded: the file's bytes [rawBegin_, rawEnd_)
  // wait in raw_.
  std::unique_ptr<char[]> raw_;
  std::size_t rawBegin_ = 0;
  std::size_t rawEnd_ = 0;
  bool rawAtEnd_ = false;
  bool markPassed_ = false;
  std::string decoded_;  // what the 8-bit codec made

  // Writing: the start of a character cut by the end of the last text,
  // and the scratch texts of Emit.
  std::string carry_;
  std::string joined_;
  std::string converted_;
};

}  // namespace

Ref<TextStream> MakeBufferedTextStream(std::unique_ptr<ByteChannel> channel, bool reading,
                                       std::int32_t format,
                                       std::shared_ptr<const EightBitCodec> eightBit, Pump pump) {
  Form form = Form::kBytes;
  switch (format) {
    case tristate::kTrue:
      form = Form::kUtf16;
      break;
    case tristate::kFalse:
    case tristate::kUseDefault:
      if (eightBit) form = Form::kEightBit;
      break;
    default:
      try {
        channel->Close();
      } catch (...) {
        // Nothing was written: nothing to lose.
      }
      Raise(err::kInvalidCall);
  }
  return std::make_shared<BufferedTextStream>(
      std::move(channel), reading, form, form == Form::kEightBit ? std::move(eightBit) : nullptr,
      std::move(pump));
}

Ref<TextStream> MakeBufferedTextStream(std::unique_ptr<ByteChannel> channel, bool reading,
                                       Pump pump) {
  return MakeBufferedTextStream(std::move(channel), reading, tristate::kUseDefault, nullptr,
                                std::move(pump));
}

}  // namespace platform::core
