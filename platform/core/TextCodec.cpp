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

// Where the UTF-8 bytes of each of 4 units start, and where the last's
// end, for each way of the units' lengths: bit k of the index is set when
// unit k takes 2 bytes or more, bit 4 + k when it takes 3.
struct FourStarts {
  std::uint8_t start[4];
  std::uint8_t end;
};
constexpr auto kFourStarts = [] {
  struct Table {
    FourStarts entries[256];
    constexpr const FourStarts& operator[](unsigned index) const { return entries[index]; }
  } table{};
  for (unsigned index = 0; index < 256; ++index) {
    std::uint8_t at = 0;
    for (unsigned k = 0; k < 4; ++k) {
      table.entries[index].start[k] = at;
      at = static_cast<std::uint8_t>(at + 1 + ((index >> k) & 1) + ((index >> (4 + k)) & 1));
    }
    table.entries[index].end = at;
  }
  return table;
}();

inline __m128i Select(__m128i mask, __m128i a, __m128i b) noexcept {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Decodes the blocks of 8 units from in[i] on into out[o], while both have
// a block. The units of a block become 1, 2 or 3 bytes of UTF-8 each (a
// surrogate pair 2 + 2), made side by side in 16-bit lanes (first, second
// and last byte) without a branch per unit; each is stored as 4 bytes at
// its offset (from kFourStarts), the next one overwriting what lies past
// its length. Returns true at two blocks of ASCII, so that the caller
// takes the run 16 units at a time; false where the end of `in` or of the
// room stops it.
inline bool MixedBlocks(const char* in, std::size_t size, std::size_t& i, char* out,
                        std::size_t room, std::size_t& o) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pastAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i pastTwoBytes = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i low6 = _mm_set1_epi16(0x3F);
  const __m128i continuation = _mm_set1_epi16(0x80);
  const __m128i leadOfTwo = _mm_set1_epi16(0xC0);
  const __m128i leadOfThree = _mm_set1_epi16(0xE0);
  // The most a block writes: 7 units of 3 bytes, then 4 bytes stored.
  constexpr std::size_t kMostWritten = 25;
  while (size - i >= 16 && room - o >= kMostWritten) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Two blocks of ASCII begin a run (a branch that mixed text does not
    // take, where one block of ASCII is common).
    if (size - i >= 32) {
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
      const __m128i both = _mm_and_si128(_mm_or_si128(v, next), pastAscii);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(both, zero)) == 0xFFFF) return true;
    }
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, pastAscii), zero);
    const __m128i top5 = _mm_and_si128(v, pastTwoBytes);
    const __m128i surrogates = _mm_cmpeq_epi16(top5, surrogate);
    __m128i small = _mm_cmpeq_epi16(top5, zero);  // below U+0800
    const __m128i shifted6 = _mm_srli_epi16(v, 6);
    __m128i last = _mm_or_si128(_mm_and_si128(v, low6), continuation);
    const __m128i middle = _mm_or_si128(_mm_and_si128(shifted6, low6), continuation);
    __m128i first = Select(ascii, v,
                           Select(small, _mm_or_si128(shifted6, leadOfTwo),
                                  _mm_or_si128(_mm_srli_epi16(v, 12), leadOfThree)));
    __m128i second = Select(small, last, middle);
    std::size_t units = 8;
    if (_mm_movemask_epi8(surrogates) != 0) {
      // A pair's high unit makes the first 2 of its 4 bytes, the low one
      // the last 2; a surrogate without its partner makes U+FFFD (3). A
      // low unit first is without its partner (one before it would have
      // been taken with it); a high unit last is left for the next block,
      // which sees its partner.
      const __m128i top6 = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFC00)));
      const __m128i high = _mm_cmpeq_epi16(top6, surrogate);
      const __m128i low = _mm_cmpeq_epi16(top6, _mm_set1_epi16(static_cast<short>(0xDC00)));
      const __m128i pairHigh = _mm_and_si128(high, _mm_srli_si128(low, 2));
      const __m128i pairLow = _mm_and_si128(low, _mm_slli_si128(high, 2));
      const __m128i pair = _mm_or_si128(pairHigh, pairLow);
      const __m128i alone = _mm_andnot_si128(pair, surrogates);
      // The character's bits 16 to 20 and 10 to 15 (the high unit's 10
      // bits, plus the plane it starts from), and its low 10 bits.
      const __m128i ten = _mm_and_si128(v, _mm_set1_epi16(0x3FF));
      const __m128i upper = _mm_add_epi16(ten, _mm_set1_epi16(0x40));
      const __m128i pairFirst = Select(
          pairHigh, _mm_or_si128(_mm_srli_epi16(upper, 8), _mm_set1_epi16(0xF0)),
          _mm_or_si128(
              _mm_or_si128(
                  _mm_slli_epi16(_mm_and_si128(_mm_slli_si128(upper, 2), _mm_set1_epi16(3)), 4),
                  _mm_srli_epi16(ten, 6)),
              continuation));
      const __m128i pairSecond =
          Select(pairHigh,
                 _mm_or_si128(_mm_and_si128(_mm_srli_epi16(upper, 2), low6), continuation), last);
      first = Select(pair, pairFirst, Select(alone, _mm_set1_epi16(0xEF), first));
      second = Select(pair, pairSecond, Select(alone, _mm_set1_epi16(0xBF), second));
      last = Select(alone, _mm_set1_epi16(0xBD), last);
      small = _mm_or_si128(small, pair);  // 2 bytes each
      units = 8 - static_cast<std::size_t>((_mm_movemask_epi8(high) >> 15) & 1);
    }
    const __m128i firstTwo = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    alignas(16) std::uint32_t words[8];  // a unit's bytes, the first lowest
    _mm_store_si128(reinterpret_cast<__m128i*>(words), _mm_unpacklo_epi16(firstTwo, last));
    _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), _mm_unpackhi_epi16(firstTwo, last));
    // Where each unit's bytes start, 4 units at a time from the table.
    const unsigned longer =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, small)));
    const FourStarts& lowStarts = kFourStarts[(longer & 0x0F) | ((longer >> 4) & 0xF0)];
    const FourStarts& highStarts = kFourStarts[((longer >> 4) & 0x0F) | ((longer >> 8) & 0xF0)];
    char* const to = out + o;
    char* const toHigh = to + lowStarts.end;
    for (int k = 0; k < 4; ++k) std::memcpy(to + lowStarts.start[k], &words[k], 4);
    for (int k = 0; k < 4; ++k) std::memcpy(toHigh + highStarts.start[k], &words[4 + k], 4);
    i += 2 * units;
    o += static_cast<std::size_t>(lowStarts.end) +
         (units == 8 ? highStarts.end : highStarts.start[3]);
  }
  return false;
}
#endif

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

namespace {

constexpr std::uint64_t kUnitsPastAscii = 0xFF80FF80FF80FF80ull;
constexpr std::uint64_t kUnitsTop5 = 0xF800F800F800F800ull;
constexpr std::uint64_t kSurrogateUnits = 0xD800D800D800D800ull;
constexpr std::uint64_t kUnitOnes = 0x0001000100010001ull;
constexpr std::uint64_t kUnitHighBits = 0x8000800080008000ull;

// Whether one of the 4 units of `w` is a surrogate (D800 to DFFF).
inline bool HasSurrogate(std::uint64_t w) noexcept {
  const std::uint64_t x = (w & kUnitsTop5) ^ kSurrogateUnits;  // 0 in a surrogate's lane
  return ((x - kUnitOnes) & ~x & kUnitHighBits) != 0;
}

// Packs the ASCII units from in[i] on into out[o], 4 at a time, while both
// have room for 4 (a little-endian host: the units are the word's lanes).
inline void AsciiWords(const char* in, std::size_t size, std::size_t& i, char* out,
                       std::size_t room, std::size_t& o) noexcept {
  while (size - i >= 8 && room - o >= 4) {
    const std::uint64_t w = Load64(in + i);
    if ((w & kUnitsPastAscii) != 0) break;
    std::uint64_t x = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0xFFFFFFFFull;
    const std::uint32_t four = static_cast<std::uint32_t>(x);
    std::memcpy(out + o, &four, 4);
    i += 8;
    o += 4;
  }
}

// 0x0001 in each 16-bit lane of `x` that is not 0, 0 in the others.
inline std::uint64_t NonzeroUnits(std::uint64_t x) noexcept {
  constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
  return ((((x & kLow15) + kLow15) | x) & kUnitHighBits) >> 15;
}

// Stores the UTF-8 form of the 4 units of `w` (no surrogate among them) at
// `out`; returns where each unit's bytes end, in the word's lanes. The
// first, second and last byte of every unit are made in the 16-bit lanes
// at once, with masks rather than conditions; each unit is then stored as
// 4 bytes at the running sum of the lengths before it, the next one
// overwriting what lies past its length (a little-endian host: the first
// byte lowest).
inline std::uint64_t PutFourUnits(std::uint64_t w, char* out) noexcept {
  constexpr std::uint64_t kLanes = kUnitOnes;
  const std::uint64_t twoOrMore = NonzeroUnits(w & kUnitsPastAscii);
  const std::uint64_t three = NonzeroUnits(w & kUnitsTop5);
  const std::uint64_t twoMask = twoOrMore * 0xFFFF, threeMask = three * 0xFFFF;
  const std::uint64_t last = (w & (0x3F * kLanes)) | (0x80 * kLanes);
  const std::uint64_t shifted6 = (w >> 6) & (0x03FF * kLanes);
  const std::uint64_t middle = (shifted6 & (0x3F * kLanes)) | (0x80 * kLanes);
  const std::uint64_t leadOfThree = ((w >> 12) & (0x0F * kLanes)) | (0xE0 * kLanes);
  const std::uint64_t first = (w & ~twoMask) |
                              ((shifted6 | (0xC0 * kLanes)) & twoMask & ~threeMask) |
                              (leadOfThree & threeMask);
  const std::uint64_t second = (last & ~threeMask) | (middle & threeMask);
  const std::uint64_t firstTwo = first | (second << 8);
  // A lane of the product is the sum of the lengths up to it (at most 12).
  const std::uint64_t ends = (kLanes + twoOrMore + three) * kLanes;
  const std::uint64_t starts = ends << 16;
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t word = static_cast<std::uint32_t>((firstTwo >> (16 * k)) & 0xFFFF) |
                               (static_cast<std::uint32_t>((last >> (16 * k)) & 0xFF) << 16);
    std::memcpy(out + ((starts >> (16 * k)) & 0xFF), &word, 4);
  }
  return ends;
}

// Decodes the words of 4 units from in[i] on into out[o], while both have
// one, up to the first surrogate; returns true at a word of ASCII (for
// AsciiWords), false where a surrogate or the end of `in` or of the room
// stops it.
inline bool MixedWords(const char* in, std::size_t size, std::size_t& i, char* out,
                       std::size_t room, std::size_t& o) noexcept {
  // The most a word writes: 3 units of 3 bytes, then 4 bytes stored.
  constexpr std::size_t kMostWritten = 13;
  while (size - i >= 8 && room - o >= kMostWritten) {
    const std::uint64_t w = Load64(in + i);
    if ((w & kUnitsPastAscii) == 0) return true;
    if (HasSurrogate(w)) {
      // The units before the first surrogate (their bytes are made for all
      // four, but counted up to it); the surrogate is the caller's.
      const std::uint64_t others = NonzeroUnits((w & kUnitsTop5) ^ kSurrogateUnits);
      const int before = std::countr_zero(others ^ kUnitOnes) / 16;
      if (before == 0) return false;
      const std::uint64_t ends = PutFourUnits(w, out + o);
      o += static_cast<std::size_t>((ends >> (16 * (before - 1))) & 0xFF);
      i += 2 * static_cast<std::size_t>(before);
      return false;
    }
    o += static_cast<std::size_t>(PutFourUnits(w, out + o) >> 48);
    i += 8;
  }
  return false;
}

// Decodes the character at in[i] (at least a whole unit is there) on its
// own: a unit, a surrogate pair, or U+FFFD for a surrogate without its
// partner. False where it cannot: a high surrogate at the end of `in`
// waits for its partner (unless `final`), or the room left cannot hold the
// character.
inline bool OneCharacter(const char* in, std::size_t size, bool final, char* out, std::size_t room,
                         std::size_t& i, std::size_t& o) noexcept {
  const std::uint32_t unit = At(in, i) | (static_cast<std::uint32_t>(At(in, i + 1)) << 8);
  std::uint32_t cp = unit;
  std::size_t used = 2;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (size - i < 4) {
      if (!final) return false;  // its partner may come with the next bytes
      cp = 0xFFFD;
    } else {
      const std::uint32_t next = At(in, i + 2) | (static_cast<std::uint32_t>(At(in, i + 3)) << 8);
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
  if (room - o < Utf8Size(cp)) return false;
  o = static_cast<std::size_t>(PutCodePoint(cp, out + o) - out);
  i += used;
  return true;
}

// The end of a decode: an odd byte left at the end of the file is U+FFFD.
inline Decoded Finish(std::size_t size, bool final, char* out, std::size_t room, std::size_t i,
                      std::size_t o) noexcept {
  if (final && size - i == 1 && room - o >= kReplacementSize) {
    std::memcpy(out + o, kReplacement, kReplacementSize);
    o += kReplacementSize;
    i = size;
  }
  return {i, o};
}

Decoded DecodePortable(const char* in, std::size_t size, bool final, char* out,
                       std::size_t room) noexcept {
  std::size_t i = 0, o = 0;
  for (;;) {
    if constexpr (std::endian::native == std::endian::little) {
      AsciiWords(in, size, i, out, room, o);
      if (MixedWords(in, size, i, out, room, o)) continue;
    }
    if (size - i < 2 || !OneCharacter(in, size, final, out, room, i, o)) break;
  }
  return Finish(size, final, out, room, i, o);
}

#if defined(__SSE2__)
Decoded DecodeSse2(const char* in, std::size_t size, bool final, char* out,
                   std::size_t room) noexcept {
  std::size_t i = 0, o = 0;
  for (;;) {
    AsciiUnits(in, size, i, out, room, o);
    if (MixedBlocks(in, size, i, out, room, o)) continue;
    // Less than a block of units or of room is left.
    AsciiWords(in, size, i, out, room, o);
    if (MixedWords(in, size, i, out, room, o)) continue;
    if (size - i < 2 || !OneCharacter(in, size, final, out, room, i, o)) break;
  }
  return Finish(size, final, out, room, i, o);
}
#endif

// The 4 bytes of `x` as the low bytes of 4 units (a little-endian host).
inline std::uint64_t Widen(std::uint32_t x) noexcept {
  std::uint64_t y = x;
  y = (y | (y << 16)) & 0x0000FFFF0000FFFFull;
  return (y | (y << 8)) & 0x00FF00FF00FF00FFull;
}

inline void PutUnitAt(std::uint32_t unit, char* out) noexcept {
  out[0] = static_cast<char>(unit & 0xFF);
  out[1] = static_cast<char>(unit >> 8);
}

}  // namespace

Decoded DecodeUtf16(Kernel kernel, const char* in, std::size_t size, bool final, char* out,
                    std::size_t room) noexcept {
#if defined(__SSE2__)
  if (kernel == Kernel::kSse2) return DecodeSse2(in, size, final, out, room);
#else
  (void)kernel;
#endif
  return DecodePortable(in, size, final, out, room);
}

void EncodeUtf16(Kernel kernel, std::string_view text, std::string& out) {
  // A byte of UTF-8 makes at most 2 of UTF-16: an ASCII byte a unit, 2 and
  // 3 bytes a unit, 4 bytes a pair, a byte that begins nothing U+FFFD.
  const std::size_t start = out.size();
  out.resize(start + text.size() * 2);
  char* const q = out.data() + start;
  const char* p = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0, o = 0;
#if !defined(__SSE2__)
  (void)kernel;
#endif
  while (i < size) {
    // Runs of ASCII 16 or 8 bytes at a time.
#if defined(__SSE2__)
    if (kernel == Kernel::kSse2) {
      const __m128i zero = _mm_setzero_si128();
      while (size - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + o + 16), _mm_unpackhi_epi8(v, zero));
        i += 16;
        o += 32;
      }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      while (size - i >= 8) {
        const std::uint64_t w = Load64(p + i);
        if ((w & kHighBits) != 0) break;
        const std::uint64_t low = Widen(static_cast<std::uint32_t>(w));
        const std::uint64_t high = Widen(static_cast<std::uint32_t>(w >> 32));
        std::memcpy(q + o, &low, 8);
        std::memcpy(q + o + 8, &high, 8);
        i += 8;
        o += 16;
      }
    }
    // Then the characters of the next 8 bytes one by one (mixed text has
    // no run there to look for).
    const std::size_t stop = std::min(size, i + 8);
    while (i < stop) {
      const Byte b = At(p, i);
      if (b < 0x80) {
        PutUnitAt(b, q + o);
        o += 2;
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
        PutUnitAt(0xD800 + (cp >> 10), q + o);
        PutUnitAt(0xDC00 + (cp & 0x3FF), q + o + 2);
        o += 4;
      } else {
        PutUnitAt(cp, q + o);
        o += 2;
      }
      i += n;
    }
  }
  out.resize(start + o);
}

}  // namespace platform::core::text
