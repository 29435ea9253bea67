/*
 * Opens a file by path and reads or writes its bytes through one 64 KiB buffer. OpenTextStream
 * turns the mode into open() flags, refuses folders and hands the descriptor to a
 * NativeTextStream, which works in one direction for its whole life. Both directions share the
 * window [begin_, end_) of the buffer: Fill extends it and the read methods consume it, or Put
 * extends it and Flush drains it. Written text may wait there until Close, which reports a failed
 * last flush, while the destructor swallows it.
 */
#include "platform/native/NativeTextStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Failure.h"
#include "platform/native/Errno.h"
#include "platform/native/Fd.h"
#include "platform/native/FileOps.h"

namespace platform::native {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;
constexpr char kLineEnd[] = "\r\n";

class NativeTextStream final : public TextStream {
 public:
  NativeTextStream(UniqueFd fd, bool reading)
      : fd_(std::move(fd)), reading_(reading), buffer_(new char[kBufferSize]) {}

  ~NativeTextStream() override {
    if (closed_) return;
    if (!reading_) {
      try {
        Flush();
      } catch (...) {
        // Nobody is left to tell; the bytes that could be written are.
      }
    }
    fd_.Close();
  }

  void Close() override {
    if (closed_) return;
    // Set before the flush, so that after a failure a second Close() or the destructor does not
    // try again.
    closed_ = true;
    try {
      if (!reading_) Flush();
    } catch (...) {
      fd_.Close();
      throw;
    }
    if (fd_.Close() != 0 && !reading_) RaiseErrno(errno);
  }

  bool AtEndOfLine() override {
    CheckReading();
    if (Ensure(1) == 0) return true;
    const char c = buffer_[begin_];
    if (c == '\n') return true;
    // A CR alone does not end a line. Ensure(2) may move the bytes to the front of the buffer, so
    // begin_ is read again after it.
    return c == '\r' && Ensure(2) >= 2 && buffer_[begin_ + 1] == '\n';
  }

  bool AtEndOfStream() override {
    CheckReading();
    return begin_ == end_ && Ensure(1) == 0;
  }

  std::string ReadLine() override {
    CheckReading();
    if (begin_ == end_ && Ensure(1) == 0) Raise(err::kInputPastEnd);
    const char* from = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    // Most lines lie whole in the buffer: one string, made to size.
    if (const void* lf = std::memchr(from, '\n', available)) {
      std::size_t length = static_cast<const char*>(lf) - from;
      begin_ += length + 1;
      // For "ab\r\n" the LF is at 3: begin_ moves on by 4, and dropping the CR leaves a length of
      // 2.
      if (length > 0 && from[length - 1] == '\r') --length;
      return std::string(from, length);
    }
    // A line that goes on past the buffer is gathered piece by piece; its
    // CR LF may be split between two pieces.
    std::string line(from, available);
    begin_ = end_;
    while (Ensure(1) != 0) {
      from = buffer_.get() + begin_;
      available = end_ - begin_;
      if (const void* lf = std::memchr(from, '\n', available)) {
        const std::size_t length = static_cast<const char*>(lf) - from;
        line.append(from, length);
        begin_ += length + 1;
        // Tested on the gathered line, not on the piece, because the CR may have been the last
        // byte of the piece before.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      line.append(from, available);
      begin_ = end_;
    }
    return line;  // the last line, without a line end
  }

  std::string ReadAll() override {
    CheckReading();
    if (Ensure(1) == 0) Raise(err::kInputPastEnd);
    std::string all;
    struct stat st;
    const off_t at = ::lseek(fd_.Get(), 0, SEEK_CUR);
    // The descriptor already stands behind the buffered bytes, so these are added: with 100000
    // bytes in the file and the first 65536 buffered, 34464 + 65536 are reserved. This only saves
    // reallocations; the loop below reads to the real end whatever the size says.
    if (at >= 0 && ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > at) {
      all.reserve(static_cast<std::size_t>(st.st_size - at) + (end_ - begin_));
    }
    do {
      all.append(buffer_.get() + begin_, end_ - begin_);
      begin_ = end_;
    } while (Ensure(1) != 0);
    return all;
  }

  void Write(const std::string& text) override {
    CheckWriting();
    Put(text.data(), text.size());
  }

  void WriteLine(const std::string& text) override {
    CheckWriting();
    Put(text.data(), text.size());
    Put(kLineEnd, 2);
  }

  void WriteBlankLines(std::int32_t lines) override {
    CheckWriting();
    if (lines < 0) Raise(err::kInvalidCall);
    static const std::string block = [] {
      std::string b;
      for (int i = 0; i < 2048; ++i) b += kLineEnd;
      return b;
    }();
    // Widened before doubling, since 2147483647 lines would overflow 32 bits. 5000 lines make
    // 10000 bytes, put as 4096, 4096 and 1808; each part is even, so no CR LF is cut.
    std::size_t bytes = static_cast<std::size_t>(lines) * 2;
    while (bytes > 0) {
      const std::size_t n = std::min(bytes, block.size());
      Put(block.data(), n);
      bytes -= n;
    }
  }

 private:
  void CheckReading() const {
    if (closed_ || !reading_) RaiseNotReadable();
  }
  void CheckWriting() const {
    if (closed_ || reading_) RaiseNotWritable();
  }
  [[noreturn, gnu::noinline]] void RaiseNotReadable() const {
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
      // Unread bytes go to the front to make room behind them. With a full buffer read() would be
      // asked for 0 bytes, and its 0 would pass for the end of the file.
      if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      ssize_t n = ::read(fd_.Get(), buffer_.get() + end_, kBufferSize - end_);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno);
      }
      if (n == 0) atEnd_ = true;
      end_ += static_cast<std::size_t>(n);
    }
    return end_ - begin_;
  }

  // Writing: the bytes pending in the buffer are [begin_, end_).
  void Put(const char* data, std::size_t size) {
    // Written as a subtraction so that a huge size cannot overflow: with end_ at 65000, 536 bytes
    // still fit and 537 cause a flush.
    if (size <= kBufferSize - end_) {
      std::memcpy(buffer_.get() + end_, data, size);
      end_ += size;
      return;
    }
    Flush();
    // Goes straight to the file; the flush above has already written the earlier bytes, so the
    // order holds.
    if (size >= kBufferSize) {
      WriteFully(fd_.Get(), data, size);
      return;
    }
    std::memcpy(buffer_.get(), data, size);
    end_ = size;
  }

  // Writes every pending byte. On a failure the bytes not written stay
  // pending, to be tried again.
  void Flush() {
    while (begin_ < end_) {
      ssize_t n = ::write(fd_.Get(), buffer_.get() + begin_, end_ - begin_);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno);
      }
      if (n == 0) Raise(err::kPathFileAccess);
      begin_ += static_cast<std::size_t>(n);
    }
    begin_ = end_ = 0;
  }

  UniqueFd fd_;
  const bool reading_;
  bool closed_ = false;
  bool atEnd_ = false;  // reading: read() reported the end
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

Ref<TextStream> OpenTextStream(const std::string& abs, std::int32_t ioMode, bool create) {
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (ioMode) {
    case iomode::kForReading:
      flags |= O_RDONLY;
      break;
    case iomode::kForWriting:
      flags |= O_WRONLY | O_TRUNC;
      break;
    case iomode::kForAppending:
      flags |= O_WRONLY | O_APPEND;
      break;
    default:
      Raise(err::kInvalidCall);
  }
  // This applies to reading too: a missing file is then made empty and opened.
  if (create) flags |= O_CREAT;

  UniqueFd fd(::open(abs.c_str(), flags, 0666));
  if (!fd) {
    const int e = errno;
    if (e == EISDIR) Raise(err::kPermissionDenied);
    // With O_CREAT a missing file would have been made, so it is a folder on the way that is
    // missing.
    if (e == ENOENT) {
      if (create) Raise(err::kPathNotFound);
      RaiseFileMissing(abs);
    }
    RaiseErrno(e, Missing::kFolder);
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno);
  // Opening a folder for reading succeeds, unlike for writing, so it is refused here with the same
  // failure as EISDIR above.
  if (S_ISDIR(st.st_mode)) Raise(err::kPermissionDenied);
  return std::make_shared<NativeTextStream>(std::move(fd), ioMode == iomode::kForReading);
}

}  // namespace platform::native
