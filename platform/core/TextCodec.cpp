#include "platform/core/TextCodec.h"

#include <bit>
#include <cstring>

namespace platform::core::text {
namespace {

using Byte = unsigned char;

inline Byte At(const char* s, std::size_t i) noexcept { return static_cast<Byte>(s[i]); }

// The bytes a well-formed sequence that starts with `lead` takes, and the
// range its second byte must lie in (the Unicode standard's table of
// well-formed byte sequences); 0 for a byte that starts none.
struct Lead {
  std::size_t length;
  Byte low, high;
};
inline Lead LeadOf(Byte b) noexcept {
  if (b < 0x80) return {1, 0, 0};
  if (b < 0xC2) return {0, 0, 0};  // a continuation byte, or an overlong C0, C1
  if (b < 0xE0) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};  // no overlong form
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogate
  if (b < 0xF0) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};  // no overlong form
  if (b < 0xF4) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

// How many bytes of s[0, size) agree with a well-formed sequence: the
// sequence's length when all do, else the count of those that do (< size).
inline std::size_t Agreeing(const char* s, std::size_t size, const Lead& lead) noexcept {
  const std::size_t n = size < lead.length ? size : lead.length;
  if (n < 2) return n;
  const Byte second = At(s, 1);
  if (second < lead.low || second > lead.high) return 1;
  for (std::size_t i = 2; i < n; ++i) {
    if ((At(s, i) & 0xC0) != 0x80) return i;
  }
  return n;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;

inline std::uint64_t Load64(const char* s) noexcept {
  std::uint64_t w;
  std::memcpy(&w, s, sizeof w);
  return w;
}

// The high bit of every byte of `w` that is LF, and of no other byte.
inline std::uint64_t LineFeedsIn(std::uint64_t w) noexcept {
  const std::uint64_t x = w ^ kLineFeeds;
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

inline char* PutCodePoint(std::uint32_t cp, char* out) noexcept {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

inline std::size_t Utf8Size(std::uint32_t cp) noexcept {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

inline void PutUnit(std::uint32_t unit, std::string& out) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

std::size_t CharacterLength(const char* s, std::size_t size, bool final) noexcept {
  const Lead lead = LeadOf(At(s, 0));
  if (lead.length <= 1) return 1;
  const std::size_t agreeing = Agreeing(s, size, lead);
  if (agreeing == lead.length) return lead.length;
  // Cut short by the end of `s` rather than by a byte that does not fit.
  if (agreeing == size && !final) return 0;
  return 1;
}

std::size_t IncompleteTail(std::string_view s) noexcept {
  // A sequence has at most 4 bytes: only the last 3 can begin one that is
  // not complete.
  const std::size_t from = s.size() > 3 ? s.size() - 3 : 0;
  for (std::size_t i = from; i < s.size(); ++i) {
    const Lead lead = LeadOf(static_cast<Byte>(s[i]));
    if (lead.length < 2) continue;
    const std::size_t left = s.size() - i;
    if (left < lead.length && Agreeing(s.data() + i, left, lead) == left) return left;
  }
  return 0;
}

Tally TakeCharacters(std::string_view s, std::size_t most, bool final) noexcept {
  Tally t;
  const char* p = s.data();
  const std::size_t size = s.size();
  std::size_t i = 0;
  while (i < size && t.characters < most) {
    // Eight ASCII bytes at a time: most text is mostly ASCII.
    if constexpr (std::endian::native == std::endian::little) {
      while (size - i >= 8 && most - t.characters >= 8) {
        const std::uint64_t w = Load64(p + i);
        if ((w & kHighBits) != 0) break;
        if (const std::uint64_t lf = LineFeedsIn(w)) {
          t.lineEnds += static_cast<std::size_t>(std::popcount(lf));
          // The last LF is the highest of the word's bytes that is one.
          t.afterLast = 7 - static_cast<std::size_t>(63 - std::countl_zero(lf)) / 8;
        } else {
          t.afterLast += 8;
        }
        i += 8;
        t.characters += 8;
      }
      if (i >= size || t.characters >= most) break;
    }
    const std::size_t n = CharacterLength(p + i, size - i, final);
    if (n == 0) break;
    if (p[i] == '\n') {
      ++t.lineEnds;
      t.afterLast = 0;
    } else {
      ++t.afterLast;
    }
    i += n;
    ++t.characters;
  }
  t.bytes = i;
  return t;
}

Decoded DecodeUtf16(const char* in, std::size_t size, bool final, char* out,
                    std::size_t room) noexcept {
  std::size_t i = 0, o = 0;
  for (;;) {
    // Four ASCII units at a time.
    if constexpr (std::endian::native == std::endian::little) {
      while (size - i >= 8 && room - o >= 4) {
        const std::uint64_t w = Load64(in + i);
        if ((w & 0xFF80FF80FF80FF80ull) != 0) break;
        std::uint64_t x = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
        x = (x | (x >> 16)) & 0xFFFFFFFFull;
        const std::uint32_t four = static_cast<std::uint32_t>(x);
        std::memcpy(out + o, &four, 4);
        i += 8;
        o += 4;
      }
    }
    if (size - i < 2) break;
    const std::uint32_t unit = At(in, i) | (static_cast<std::uint32_t>(At(in, i + 1)) << 8);
    std::uint32_t cp = unit;
    std::size_t used = 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (size - i < 4) {
        if (!final) break;  // its partner may come with the next bytes
        cp = 0xFFFD;
      } else {
        const std::uint32_t next =
            At(in, i + 2) | (static_cast<std::uint32_t>(At(in, i + 3)) << 8);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          cp = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
          used = 4;
        } else {
          cp = 0xFFFD;  // the next unit is read on its own
        }
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (room - o < Utf8Size(cp)) return {i, o};
    o = static_cast<std::size_t>(PutCodePoint(cp, out + o) - out);
    i += used;
  }
  if (final && size - i == 1 && room - o >= kReplacementSize) {
    std::memcpy(out + o, kReplacement, kReplacementSize);
    o += kReplacementSize;
    i = size;
  }
  return {i, o};
}

void EncodeUtf16(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size() * 2);
  const char* p = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const Byte b = At(p, i);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      out.push_back('\0');
      ++i;
      continue;
    }
    const std::size_t n = CharacterLength(p + i, size - i, true);
    std::uint32_t cp = 0xFFFD;
    if (n == 2) {
      cp = ((b & 0x1Fu) << 6) | (At(p, i + 1) & 0x3Fu);
    } else if (n == 3) {
      cp = ((b & 0x0Fu) << 12) | ((At(p, i + 1) & 0x3Fu) << 6) | (At(p, i + 2) & 0x3Fu);
    } else if (n == 4) {
      cp = ((b & 0x07u) << 18) | ((At(p, i + 1) & 0x3Fu) << 12) | ((At(p, i + 2) & 0x3Fu) << 6) |
           (At(p, i + 3) & 0x3Fu);
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(0xD800 + (cp >> 10), out);
      PutUnit(0xDC00 + (cp & 0x3FF), out);
    } else {
      PutUnit(cp, out);
    }
    i += n;
  }
}

}  // namespace platform::core::text
