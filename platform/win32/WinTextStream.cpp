#include "platform/win32/WinTextStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Failure.h"
#include "platform/StreamText.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinPaths.h"

namespace platform::win32 {
namespace {

constexpr std::size_t kChunk = std::size_t{64} << 10;
using stream::kLineEnd;

class WinTextStream final : public TextStream {
 public:
  WinTextStream(UniqueHandle handle, bool reading)
      : handle_(std::move(handle)), reading_(reading) {}

  ~WinTextStream() override {
    if (closed_) return;
    if (!reading_) {
      try {
        Flush();
      } catch (...) {
        // Nobody is left to tell; the bytes that could be written are.
      }
    }
    handle_.Close();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    try {
      if (!reading_) Flush();
    } catch (...) {
      handle_.Close();
      throw;
    }
    if (!handle_.Close() && !reading_) RaiseLastError();
  }

  bool AtEndOfLine() override {
    CheckReading();
    if (!Ensure(1)) return true;
    const char c = buf_[pos_];
    if (c == '\n') return true;
    return c == '\r' && Ensure(2) && buf_[pos_ + 1] == '\n';
  }

  bool AtEndOfStream() override {
    CheckReading();
    return !Ensure(1);
  }

  std::string ReadLine() override {
    CheckReading();
    if (!Ensure(1)) Raise(err::kInputPastEnd);
    // Nothing is taken from the buffer until the whole line is in it. A
    // fill may move the buffer's bytes, so the search goes on from an
    // offset after pos_. A line past stream::kMaxLineBytes breaks the
    // stream (TooLong).
    std::size_t searched = 0;
    for (;;) {
      const std::size_t lf = buf_.find('\n', pos_ + searched);
      if (lf != std::string::npos) {
        std::size_t length = lf - pos_;
        if (length > 0 && buf_[lf - 1] == '\r') --length;
        if (length > stream::kMaxLineBytes) TooLong();
        std::string line = buf_.substr(pos_, length);
        pos_ = lf + 1;
        return line;
      }
      searched = buf_.size() - pos_;
      // Past the bound and one CR that a LF may still follow.
      if (searched > stream::kMaxLineBytes + 1) TooLong();
      if (!Ensure(searched + 1)) break;
    }
    if (buf_.size() - pos_ > stream::kMaxLineBytes) TooLong();
    std::string line = buf_.substr(pos_);  // the last line, without a line end
    pos_ = buf_.size();
    return line;
  }

  // A line too long to hand out: its bytes cannot be put back into the
  // file, so the stream is broken and every later reading member fails
  // with 7, as a read that fails half-way does on every component; the
  // gathered bytes are let go at once.
  [[noreturn]] void TooLong() {
    broken_ = err::kOutOfMemory;
    std::string().swap(buf_);
    pos_ = 0;
    Raise(broken_);
  }

  std::string ReadAll() override {
    CheckReading();
    if (!Ensure(1)) Raise(err::kInputPastEnd);
    while (!atEnd_) Fill();
    std::string all = buf_.substr(pos_);
    pos_ = buf_.size();
    return all;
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
  void CheckReading() const {
    if (closed_ || !reading_) Raise(closed_ ? err::kBadFileName : err::kBadFileMode);
    if (broken_ != 0) Raise(broken_);
  }
  void CheckWriting() const {
    if (closed_ || reading_) Raise(closed_ ? err::kBadFileName : err::kBadFileMode);
  }

  // Reading: whether `want` bytes are available from pos_ (fewer only at
  // the end of the file).
  bool Ensure(std::size_t want) {
    while (buf_.size() - pos_ < want && !atEnd_) Fill();
    return buf_.size() - pos_ >= want;
  }

  // Reads one more piece onto the end of the buffer. A failed read leaves
  // the buffer as it was.
  void Fill() {
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    const std::size_t had = buf_.size();
    buf_.resize(had + kChunk);
    DWORD got = 0;
    if (!ReadFile(handle_.Get(), buf_.data() + had, static_cast<DWORD>(kChunk), &got, nullptr)) {
      const DWORD e = GetLastError();
      buf_.resize(had);
      if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) {
        atEnd_ = true;
        return;
      }
      RaiseError(e);
    }
    buf_.resize(had + got);
    if (got == 0) atEnd_ = true;
  }

  // Writing: the bytes pending in the buffer are [pos_, size).
  void Put(const char* data, std::size_t size) {
    buf_.append(data, size);
    if (buf_.size() - pos_ >= kChunk) Flush();
  }

  // Writes every pending byte. On a failure the bytes not written stay
  // pending, to be tried again.
  void Flush() {
    while (pos_ < buf_.size()) {
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(buf_.size() - pos_, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.Get(), buf_.data() + pos_, n, &written, nullptr)) RaiseLastError();
      if (written == 0) Raise(err::kPathFileAccess);
      pos_ += written;
    }
    buf_.clear();
    pos_ = 0;
  }

  UniqueHandle handle_;
  const bool reading_;
  bool closed_ = false;
  bool atEnd_ = false;
  std::int32_t broken_ = 0;  // reading: the number of the failure that broke the stream
  std::string buf_;
  std::size_t pos_ = 0;
};

}  // namespace

Ref<TextStream> OpenTextStream(const std::wstring& full, std::int32_t ioMode, bool create) {
  DWORD access = 0;
  switch (ioMode) {
    case iomode::kForReading:
      access = GENERIC_READ;
      break;
    case iomode::kForWriting:
      access = GENERIC_WRITE;
      break;
    case iomode::kForAppending:
      // Append-only access: every write goes to the end of the file.
      access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
      break;
    default:
      Raise(err::kInvalidCall);
  }
  if (IsDevicePath(full)) Raise(err::kPathFileAccess);
  if (ioMode != iomode::kForReading) CheckLinkOwner(full);

  // Mode 2 empties the file only once it is known to be a file of a disk.
  const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
  UniqueHandle h(CreateFileW(ApiPath(full).c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    const DWORD e = GetLastError();
    if (IsNotThere(e)) {
      if (create) RaiseError(ERROR_PATH_NOT_FOUND, full);
      RaiseFileMissing(full);
    }
    RaiseError(e, full);
  }
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) Raise(err::kPathFileAccess);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.Get(), &info)) RaiseLastError(full);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Raise(err::kPermissionDenied);
  // The system refuses to write a read-only file; checked here as well,
  // where the system would not (Wine run by root), before mode 2 empties it.
  if (ioMode != iomode::kForReading && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    Raise(err::kPermissionDenied);
  }
  if (ioMode == iomode::kForWriting) {
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(h.Get(), FileEndOfFileInfo, &end, sizeof end)) {
      RaiseLastError(full);
    }
  }
  return std::make_shared<WinTextStream>(std::move(h), ioMode == iomode::kForReading);
}

}  // namespace platform::win32
