#include "platform/posix/NativeTextStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Failure.h"
#include "platform/StreamText.h"
#include "platform/posix/CopyMoveDelete.h"
#include "platform/posix/Errno.h"
#include "platform/posix/Fd.h"
#include "platform/posix/Paths.h"
#include "platform/posix/Resolve.h"
#include "platform/posix/SharedFolder.h"

namespace platform::posix {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;
using stream::kLineEnd;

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
    // fails with 7, which breaks the stream (Reading).
    std::string line(from, available);
    begin_ = end_;
    while (Ensure(1) != 0) {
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
    struct stat st;
    const off_t at = ::lseek(fd_.Get(), 0, SEEK_CUR);
    if (at >= 0 && ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > at) {
      all.reserve(static_cast<std::size_t>(st.st_size - at) + (end_ - begin_));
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
    if (size <= kBufferSize - end_) {
      std::memcpy(buffer_.get() + end_, data, size);
      end_ += size;
      return;
    }
    Flush();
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
  bool atEnd_ = false;       // reading: read() reported the end
  std::int32_t broken_ = 0;  // reading: the number of the failure that broke the stream
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

namespace {

// What is not a regular file (or a folder, which is 70) is no text file:
// FileExists says False for it, and the stream agrees.
[[noreturn]] void RaiseNotAFile() { Raise(err::kFileNotFound); }

// Opens `name` in the folder `dirFd` with `flags` (without O_CREAT) and
// checks that it is a regular file (of the user `entry` asks for, where a
// link of another user led here). O_NONBLOCK keeps a pipe or a device put
// in place of the file between the look and the open from blocking the
// open; it is cleared again once the file is known to be regular. Returns
// an empty descriptor, having opened nothing, when the name went away or
// became a link since it was looked at.
// Mode 2 empties the file only after these checks (ftruncate), so that a
// file the checks refuse is not touched.
UniqueFd OpenExistingOrRetry(const Entry& entry, int flags) {
  UniqueFd fd(
      ::openat(entry.Folder(), entry.Name().c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) {
    const int e = errno;
    if (e == ENOENT || e == ELOOP) return fd;
    if (e == EISDIR) Raise(err::kPermissionDenied);
    if (e == ENXIO || e == ENODEV) RaiseNotAFile();  // a pipe without reader, a device
    RaiseErrno(e);
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno);
  if (S_ISDIR(st.st_mode)) Raise(err::kPermissionDenied);
  if (!S_ISREG(st.st_mode)) RaiseNotAFile();
  RequireOwner(entry, st);
  // F_SETFL sets only the status flags: of those, the stream keeps O_APPEND.
  if (::fcntl(fd.Get(), F_SETFL, flags & O_APPEND) != 0) RaiseErrno(errno);
  if ((flags & O_TRUNC) != 0 && st.st_size != 0 && ::ftruncate(fd.Get(), 0) != 0) {
    RaiseErrno(errno);
  }
  return fd;
}

// Opens the file for OpenTextStream: the path resolved once (Resolve.h),
// then every look and the open itself at the folder that resolution gave.
UniqueFd OpenFile(const std::string& abs, int flags, bool create) {
  if (LastComponent(abs).empty()) Raise(err::kPermissionDenied);  // the root folder
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;

  // Most opens are of an existing file by a path without links: one
  // openat2 (RESOLVE_NO_SYMLINKS) opens it, O_NONBLOCK so that a pipe or a
  // device named there is opened without waiting, and fstat says what it
  // is. O_NONBLOCK stays: it does nothing to a regular file. Anything else
  // (a missing name, a link on the way, a kernel without openat2, a
  // failure) goes the careful way below, which also gives every failure its
  // number.
  {
    UniqueFd fd;
    if (OpenWithoutLinks(abs, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK, fd)) {
      struct stat st;
      if (::fstat(fd.Get(), &st) != 0) RaiseErrno(errno);
      if (S_ISDIR(st.st_mode)) Raise(err::kPermissionDenied);
      if (!S_ISREG(st.st_mode)) RaiseNotAFile();
      // Another user's file asked to be created: the folder decides.
      if (!(create && writing && st.st_uid != ::geteuid())) {
        if ((flags & O_TRUNC) != 0 && st.st_size != 0 && ::ftruncate(fd.Get(), 0) != 0) {
          RaiseErrno(errno);
        }
        return fd;
      }
    }
  }

  Entry entry = ResolveEntry(AT_FDCWD, abs);

  // A name that changes kind between the look and the open (made, removed,
  // replaced by a link) is looked at again; a few turns, then the race is
  // reported as the file system not answering.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat found;
    if (::fstatat(entry.Folder(), entry.Name().c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
      const int e = errno;
      if (e != ENOENT) RaiseErrno(e);
      // A dangling link: nothing is made at its target.
      if (entry.ViaLink()) Raise(create ? err::kFileAlreadyExists : err::kFileNotFound);
      if (!create) Raise(err::kFileNotFound);
      // Made here, never through a link: O_EXCL fails on any name that
      // exists, a dangling link included.
      UniqueFd fd(::openat(entry.Folder(), entry.Name().c_str(),
                           (flags | O_CREAT | O_EXCL | O_NOFOLLOW) & ~O_TRUNC, 0666));
      if (fd) return fd;  // a new, empty, regular file
      if (errno == EEXIST) continue;
      RaiseErrno(errno, Missing::kFolder);
    }
    if (S_ISLNK(found.st_mode)) {
      // Followed only as the trust rule allows (70 otherwise); then the
      // name it leads to is looked at as any other.
      FollowLinks(entry);
      continue;
    }
    if (S_ISDIR(found.st_mode)) Raise(err::kPermissionDenied);
    if (!S_ISREG(found.st_mode)) RaiseNotAFile();
    // Asked to create a file to write, the caller expects one of its own or
    // of the folder's owner; another user's file in a shared folder is not
    // written, as the kernel's protected_regular refuses an O_CREAT open of
    // it. Reading it stays possible.
    if (create && writing && found.st_uid != ::geteuid()) {
      struct stat folder;
      if (::fstat(entry.Folder(), &folder) != 0) RaiseErrno(errno);
      if (!MayTrustEntry(folder, found.st_uid)) Raise(err::kPermissionDenied);
    }
    UniqueFd fd = OpenExistingOrRetry(entry, flags);
    if (fd) return fd;
  }
  Raise(err::kPathFileAccess);
}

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
  UniqueFd fd = OpenFile(abs, flags, create);
  return std::make_shared<NativeTextStream>(std::move(fd), ioMode == iomode::kForReading);
}

}  // namespace platform::posix
