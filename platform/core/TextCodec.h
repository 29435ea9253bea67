/// \file
/// The text forms of a text stream, and what the stream decides with them:
/// where a character ends, how many characters and line ends a text holds,
/// UTF-16LE to UTF-8 and back.
///
/// A character is a Unicode character: a UTF-16 surrogate pair is one, and
/// so is a well-formed UTF-8 sequence of 1 to 4 bytes (as the Unicode
/// standard defines it: no overlong form, no surrogate, nothing past
/// U+10FFFF). What is not well formed reads as follows:
///   - UTF-8: a byte that begins no well-formed sequence is one character
///     on its own (so "\xC3(" is two characters and "\xE2\x82" is two).
///     A stream of the 8-bit form on a UTF-8 system hands such bytes out as
///     they are, so that nothing of a file is lost or changed; written to a
///     UTF-16 stream each of them becomes U+FFFD.
///   - UTF-16: a surrogate without its partner, and an odd byte at the end,
///     each become one U+FFFD; the text after them reads as usual.
/// A line end is LF; Line and Column of a stream count with Tally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zk_platform_export.h"

namespace platform::core {

/// The system's 8-bit text form where it is not UTF-8 (the ANSI code page
/// on Windows), for the streams of format 0 and -2. A component hands its
/// codec to the stream (Primitives::EightBitText); where it has none, the
/// 8-bit form is UTF-8 and the stream passes the bytes as they are.
class ZK_PLATFORM_EXPORT EightBitCodec {
 public:
  virtual ~EightBitCodec() = default;

  /// Appends the UTF-8 form of the 8-bit `bytes` to `out` and returns how
  /// many of them it took: all of them, but for the start of a character of
  /// several bytes at the end when `final` is false (the next call gets it
  /// again, with what follows). Bytes the form cannot map become U+FFFD or
  /// what the system maps them to. Makes at most 3 bytes of UTF-8 a byte
  /// taken (a stream fails with 51 otherwise); never fails but for memory.
  virtual std::size_t ToUtf8(std::string_view bytes, bool final, std::string& out) const = 0;

  /// Appends the 8-bit form of the UTF-8 `text` (whole characters) to
  /// `out`; a character the form lacks becomes the form's replacement
  /// ('?'). Never fails but for memory.
  virtual void FromUtf8(std::string_view text, std::string& out) const = 0;
};

namespace text {

/// U+FFFD in UTF-8: what stands for a unit that is no character.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";
inline constexpr std::size_t kReplacementSize = 3;

/// The bytes of the UTF-8 character at the front of `s` (`size` > 0): 1 to
/// 4 for a well-formed sequence, 1 for a byte that begins none, and 0 when
/// `s` holds only the start of a well-formed sequence and `final` is false
/// (the bytes that follow decide).
std::size_t CharacterLength(const char* s, std::size_t size, bool final) noexcept;

/// The bytes at the end of `s` that begin a well-formed sequence without
/// completing it (0 to 3): what a writer keeps until the next text.
std::size_t IncompleteTail(std::string_view s) noexcept;

/// What a run of whole characters holds, as Line and Column count it.
struct Tally {
  std::size_t bytes = 0;       ///< the bytes of the characters taken
  std::size_t characters = 0;  ///< the characters taken, line ends included
  std::size_t lineEnds = 0;    ///< the LFs among them
  std::size_t afterLast = 0;   ///< the characters after the last LF
};

/// Takes at most `most` characters from the front of `s`, stopping before
/// the start of a character that only more bytes can decide (never when
/// `final`). With at least 4 bytes in `s`, or `final`, it takes at least
/// one character when `most` > 0 and `s` is not empty.
Tally TakeCharacters(std::string_view s, std::size_t most, bool final) noexcept;

/// What DecodeUtf16 did: the bytes of UTF-16LE it took, the bytes of UTF-8
/// it made.
struct Decoded {
  std::size_t used = 0;
  std::size_t made = 0;
};

/// How DecodeUtf16 and EncodeUtf16 go through a text: kPortable is plain
/// C++ on every host (runs of ASCII a word at a time, a unit or character
/// at a time otherwise); kSse2 takes blocks of 8 and 16 units with SSE2,
/// mixed text included, and is kPortable where the build has no SSE2. The
/// two give the same result on every input; the overloads without a kernel
/// take kFastest.
enum class Kernel { kPortable, kSse2 };
#if defined(__SSE2__)
inline constexpr Kernel kFastest = Kernel::kSse2;
#else
inline constexpr Kernel kFastest = Kernel::kPortable;
#endif

/// Decodes UTF-16LE from `in` into UTF-8 at `out`, which has room for
/// `room` bytes; stops before the first character that the room left
/// cannot hold (4 bytes of room always take something, as long as `in`
/// holds a whole unit or `final` is set). When `final` is false, an odd
/// byte or a high surrogate at the end is left for the next call; when it
/// is true each becomes U+FFFD.
Decoded DecodeUtf16(Kernel kernel, const char* in, std::size_t size, bool final, char* out,
                    std::size_t room) noexcept;
inline Decoded DecodeUtf16(const char* in, std::size_t size, bool final, char* out,
                           std::size_t room) noexcept {
  return DecodeUtf16(kFastest, in, size, final, out, room);
}

/// Appends the UTF-16LE form of the UTF-8 `text` to `out`; a byte that
/// begins no well-formed sequence becomes U+FFFD, including a sequence cut
/// at the end (a writer keeps IncompleteTail back for the next text).
void EncodeUtf16(Kernel kernel, std::string_view text, std::string& out);
inline void EncodeUtf16(std::string_view text, std::string& out) {
  EncodeUtf16(kFastest, text, out);
}

}  // namespace text
}  // namespace platform::core
