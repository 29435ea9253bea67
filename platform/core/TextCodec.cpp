#include "platform/core/TextCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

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

// The position of the last LF in p[from, to), a run of whole words of
// which one holds a LF.
inline std::size_t LastLineFeed(const char* p, std::size_t from, std::size_t to) noexcept {
  for (std::size_t j = to; j > from; j -= 8) {
    if (const std::uint64_t lf = LineFeedsIn(Load64(p + j - 8))) {
      // The highest byte that is one, as the word is little-endian.
      return j - 8 + static_cast<std::size_t>(63 - std::countl_zero(lf)) / 8;
    }
  }
  return from;  // not reached
}

#if defined(__SSE2__)
inline std::size_t ByteSum(__m128i counts) noexcept {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// Passes over the blocks of 64 ASCII bytes from p[i] on, up to `limit` (a
// multiple of 64 bytes past i), and returns how many LFs they hold.
inline std::size_t AsciiBlocks(const char* p, std::size_t& i, std::size_t limit) noexcept {
  const __m128i lf = _mm_set1_epi8('\n');
  __m128i counts = _mm_setzero_si128();
  std::size_t lineEnds = 0;
  int blocks = 0;
  for (; i < limit; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
    // A match is -1 in its byte: subtracting counts it.
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(a, lf));
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(b, lf));
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(c, lf));
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(d, lf));
    if (++blocks == 63) {  // a byte of `counts` holds at most 4 a block
      lineEnds += ByteSum(counts);
      counts = _mm_setzero_si128();
      blocks = 0;
    }
  }
  return lineEnds + ByteSum(counts);
}

// Packs the blocks of 16 ASCII units from in[i] on into out[o], while both
// have a block.
inline void AsciiUnits(const char* in, std::size_t size, std::size_t& i, char* out,
                       std::size_t room, std::size_t& o) noexcept {
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  while (size - i >= 32 && room - o >= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
    const __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(a, b));
    i += 32;
    o += 16;
  }
}

// Decodes the blocks of 8 units without a surrogate from in[i] on into
// out[o], while both have a block: ASCII packed, other units one by one.
inline void BlocksWithoutSurrogates(const char* in, std::size_t size, std::size_t& i, char* out,
                                    std::size_t room, std::size_t& o) noexcept {
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i zero = _mm_setzero_si128();
  while (size - i >= 16 && room - o >= 24) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) == 0xFFFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(v, v));
      i += 16;
      o += 8;
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate)) != 0) return;
    for (int k = 0; k < 8; ++k, i += 2) {
      const std::uint32_t unit = At(in, i) | (static_cast<std::uint32_t>(At(in, i + 1)) << 8);
      const bool two = unit >= 0x80, three = unit >= 0x800;
      const std::uint32_t last = 0x80 | (unit & 0x3F);
      out[o] = static_cast<char>(three ? (0xE0 | (unit >> 12)) : two ? (0xC0 | (unit >> 6)) : unit);
      out[o + 1] = static_cast<char>(three ? (0x80 | ((unit >> 6) & 0x3F)) : last);
      out[o + 2] = static_cast<char>(last);
      o += 1 + static_cast<std::size_t>(two) + static_cast<std::size_t>(three);
    }
  }
}
#endif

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
    // A run of ASCII, eight bytes at a time: most text is mostly ASCII.
    // Its LFs are counted without a branch; the last one is looked for
    // once, at the end of the run.
    if constexpr (std::endian::native == std::endian::little) {
      const std::size_t start = i;
      const std::size_t limit = start + (std::min(size - i, most - t.characters) & ~std::size_t{7});
      std::size_t lineEnds = 0;
#if defined(__SSE2__)
      lineEnds += AsciiBlocks(p, i, start + ((limit - start) & ~std::size_t{63}));
#endif
      for (; i < limit; i += 8) {
        const std::uint64_t w = Load64(p + i);
        if ((w & kHighBits) != 0) break;
        // One bit a LF, in the low bit of its byte; the multiplication sums
        // the bytes into the highest.
        lineEnds += static_cast<std::size_t>(((LineFeedsIn(w) >> 7) * kOnes) >> 56);
      }
      const std::size_t run = i - start;
      t.characters += run;
      if (lineEnds > 0) {
        t.lineEnds += lineEnds;
        t.afterLast = i - 1 - LastLineFeed(p, start, i);
      } else {
        t.afterLast += run;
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
    // ASCII units sixteen and four at a time.
#if defined(__SSE2__)
    AsciiUnits(in, size, i, out, room, o);
    BlocksWithoutSurrogates(in, size, i, out, room, o);
#endif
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
