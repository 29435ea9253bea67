/// \file
/// Splitting a fuzz input into texts: the pieces between NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zkfuzz {

/// Reads NUL-terminated pieces off the front of the input; the last piece may
/// lack its NUL. Once the input is used up every further piece is "".
class Pieces {
 public:
  Pieces(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::string Next() {
    std::size_t nul = rest_.find('\0');
    std::string piece(rest_.substr(0, nul));
    rest_.remove_prefix(nul == std::string_view::npos ? rest_.size() : nul + 1);
    return piece;
  }
  /// The bytes that no piece has taken yet.
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace zkfuzz
