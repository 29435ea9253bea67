/// \file
/// The UTF-16LE decoder and encoder of the text stream one unit and one
/// character at a time, as the stream first read and wrote them: what the
/// block kernels of TextCodec.cpp must give on every input, byte for byte
/// (the tests and fuzz_utf16_kernels compare them). Kept apart from the
/// library's code on purpose: a change there must not change this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/TextCodec.h"

namespace zk_core_test::reference {

using Byte = unsigned char;

inline Byte At(const char* s, std::size_t i) noexcept { return static_cast<Byte>(s[i]); }

struct Lead {
  std::size_t length;
  Byte low, high;
};
inline Lead LeadOf(Byte b) noexcept {
  if (b < 0x80) return {1, 0, 0};
  if (b < 0xC2) return {0, 0, 0};
  if (b < 0xE0) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b < 0xF0) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b < 0xF4) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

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

inline std::size_t CharacterLength(const char* s, std::size_t size, bool final) noexcept {
  const Lead lead = LeadOf(At(s, 0));
  if (lead.length <= 1) return 1;
  const std::size_t agreeing = Agreeing(s, size, lead);
  if (agreeing == lead.length) return lead.length;
  if (agreeing == size && !final) return 0;
  return 1;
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

inline platform::core::text::Decoded DecodeUtf16(const char* in, std::size_t size, bool final,
                                                 char* out, std::size_t room) noexcept {
  std::size_t i = 0, o = 0;
  for (;;) {
    if (size - i < 2) break;
    const std::uint32_t unit = At(in, i) | (static_cast<std::uint32_t>(At(in, i + 1)) << 8);
    std::uint32_t cp = unit;
    std::size_t used = 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (size - i < 4) {
        if (!final) break;
        cp = 0xFFFD;
      } else {
        const std::uint32_t next = At(in, i + 2) | (static_cast<std::uint32_t>(At(in, i + 3)) << 8);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          cp = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
          used = 4;
        } else {
          cp = 0xFFFD;
        }
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (room - o < Utf8Size(cp)) return {i, o};
    o = static_cast<std::size_t>(PutCodePoint(cp, out + o) - out);
    i += used;
  }
  if (final && size - i == 1 && room - o >= 3) {
    std::memcpy(out + o, "\xEF\xBF\xBD", 3);
    o += 3;
    i = size;
  }
  return {i, o};
}

inline void PutUnit(std::uint32_t unit, std::string& out) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

inline void EncodeUtf16(std::string_view text, std::string& out) {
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

}  // namespace zk_core_test::reference
