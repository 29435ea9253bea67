#include "platform/core/Wildcard.h"

#include <cstring>

namespace platform {
namespace {

bool IsContinuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t at) noexcept {
  const std::size_t left = text.size() - at;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char first = b(0);
  if (first < 0x80) return 1;
  // The second byte's range depends on the first (RFC 3629, table 3-7 of
  // Unicode): it is what rules out overlong forms, surrogates and values
  // past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (left < length || b(1) < low || b(1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(b(i))) return 1;
  }
  return length;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) noexcept {
  if (!name.empty() && name.front() == '.' && (pattern.empty() || pattern.front() != '.')) {
    return false;
  }
  // The usual matcher with one way back: where the pattern fails after a
  // '*', that '*' takes one more character of the name and the rest is
  // tried again from there. One '*' to go back to is enough, since a later
  // '*' can take whatever an earlier one would have.
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t p = 0, n = 0;
  std::size_t starP = kNone, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        starP = ++p;
        starN = n;
        continue;
      }
      const std::size_t ln = CharacterLength(name, n);
      if (c == '?') {
        ++p;
        n += ln;
        continue;
      }
      const std::size_t lp = CharacterLength(pattern, p);
      if (lp == ln && std::memcmp(pattern.data() + p, name.data() + n, ln) == 0) {
        p += lp;
        n += ln;
        continue;
      }
    }
    if (starP == kNone) return false;
    starN += CharacterLength(name, starN);
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace platform
