/// \file
/// A channel over a file held in memory, for the stream's tests: reads come
/// in pieces of at most `most` bytes (so that a character or a line end is
/// cut between two reads), and a read or a write can be made to fail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/api/Failure.h"
#include "platform/core/ByteChannel.h"

namespace zk_core_test {

struct FileBytes {
  std::string bytes;
  int closes = 0;
};

class TestChannel final : public platform::core::ByteChannel {
 public:
  explicit TestChannel(std::shared_ptr<FileBytes> file,
                       std::size_t most = std::numeric_limits<std::size_t>::max())
      : file_(std::move(file)), most_(most) {}

  /// The `n`-th ReadSome from now (1-based) fails with `number`.
  void FailRead(int n, std::int32_t number) {
    failAt_ = reads_ + n;
    number_ = number;
  }

  std::size_t ReadSome(char* data, std::size_t size) override {
    if (++reads_ == failAt_) platform::Raise(number_);
    const std::size_t left = file_->bytes.size() - std::min(pos_, file_->bytes.size());
    const std::size_t n = std::min({size, most_, left});
    file_->bytes.copy(data, n, pos_);
    pos_ += n;
    return n;
  }
  std::size_t WriteSome(const char* data, std::size_t size) override {
    const std::size_t n = std::min(size, most_);
    file_->bytes.append(data, n);
    return n;
  }
  void Close() override { ++file_->closes; }
  std::int64_t Remaining() noexcept override {
    if (file_->bytes.size() <= pos_) return -1;
    return static_cast<std::int64_t>(file_->bytes.size() - pos_);
  }

 private:
  std::shared_ptr<FileBytes> file_;
  std::size_t most_;
  std::size_t pos_ = 0;
  int reads_ = 0;
  int failAt_ = 0;
  std::int32_t number_ = 0;
};

/// The UTF-16LE bytes of `units`.
inline std::string Le(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace zk_core_test
