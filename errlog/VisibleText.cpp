/*
 * Turns text into a form without line breaks and back again. Escaping walks the bytes once and
 * puts each through one chain of tests; unescaping reads the backslash forms and gives up at the
 * first one it does not know. The two fit together because a literal backslash is doubled, so each
 * backslash in escaped text belongs to an escape.
 */
#include "errlog/VisibleText.h"

namespace errlog {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The length of the escaped multi-byte sequence at text[i], or 0: the C1
// controls are C2 80..C2 9F, U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
std::size_t EscapedSequence(std::string_view text, std::size_t i) {
  // Where char is signed, 0xC2 would read as a negative number and match none of the comparisons
  // below without this cast.
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // The length is tested before the next byte is read, so a sequence cut off by the end of the
  // text counts as ordinary bytes.
  if (at(i) == 0xC2 && i + 1 < text.size() && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) return 2;
  if (at(i) == 0xE2 && i + 2 < text.size() && at(i + 1) == 0x80 &&
      (at(i + 2) == 0xA8 || at(i + 2) == 0xA9))
    return 3;
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower-case digits are read too, although AppendHex writes upper-case ones.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      AppendHex(out, byte);
    } else if (const std::size_t n = byte >= 0xC2 ? EscapedSequence(text, i) : 0; n != 0) {
      for (std::size_t k = 0; k < n; ++k) AppendHex(out, static_cast<unsigned char>(text[i + k]));
      // The loop's own ++i takes the last byte: for U+2028 n is 3, so i moves by 2 here and by 1
      // there.
      i += n - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> UnescapeControls(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      out += escaped[i];
      continue;
    }
    if (++i == escaped.size()) return std::nullopt;
    switch (escaped[i]) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        // i stands on the x, so both digits must lie within the text. For \x4 the size is 3 and i
        // is 1, and 3 >= 3 refuses it.
        if (i + 2 >= escaped.size()) return std::nullopt;
        const int hi = HexValue(escaped[i + 1]);
        const int lo = HexValue(escaped[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace errlog
