// Where a character ends, what Line and Column count, and UTF-16LE to
// UTF-8 and back, well formed or not.
#include "platform/core/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/tests/TestChannel.h"
#include "platform/core/tests/Utf16Reference.h"

namespace {

using namespace platform::core::text;
using zk_core_test::Le;

const std::string kFffd = kReplacement;

TEST(CharacterLength, WellFormedSequencesAndBytesThatBeginNone) {
  struct Case {
    std::string bytes;
    bool final;
    std::size_t length;
  } cases[] = {
      {"a", false, 1},
      {"\n", false, 1},
      {std::string(1, '\0'), false, 1},
      {"\xC3\xA9", false, 2},          // é
      {"\xE2\x82\xAC", false, 3},      // €
      {"\xF0\x9F\x98\x80", false, 4},  // U+1F600
      {"\xF4\x8F\xBF\xBF", false, 4},  // U+10FFFF
      {"\xEF\xBB\xBF", false, 3},      // U+FEFF
      {"\xC3", false, 0},              // more bytes decide
      {"\xE2\x82", false, 0},
      {"\xF0\x9F\x98", false, 0},
      {"\xC3", true, 1},  // the end: a byte on its own
      {"\xE2\x82", true, 1},
      {"\xC3(", false, 1},  // cut by a byte that does not fit
      {"\xE2\x82(", false, 1},
      {"\x80", false, 1},  // a continuation byte alone
      {"\xBF\xBF", false, 1},
      {"\xC0\x80", false, 1},  // overlong forms
      {"\xC1\xBF", false, 1},
      {"\xE0\x80\x80", false, 1},
      {"\xE0\x9F", false, 1},  // decided by its second byte
      {"\xF0\x8F\xBF\xBF", false, 1},
      {"\xED\xA0\x80", false, 1},      // a surrogate in UTF-8
      {"\xED\x9F\xBF", false, 3},      // U+D7FF, just below
      {"\xF4\x90\x80\x80", false, 1},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false, 1},
      {"\xFF", false, 1},
      {"\xFE\xFF", false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharacterLength(c.bytes.data(), c.bytes.size(), c.final), c.length)
        << testing::PrintToString(c.bytes) << (c.final ? " final" : "");
  }
}

TEST(CharacterLength, IncompleteTailIsWhatMoreBytesMayComplete) {
  struct Case {
    std::string bytes;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xC3", 1},
      {"a\xC3\xA9", 0},
      {"\xE2\x82", 2},
      {"x\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98\x80", 0},
      {"\xC3(", 0},     // the next byte does not fit: nothing waits
      {"\xE0\x80", 0},  // overlong already
      {"\xED\xA0", 0},  // a surrogate already
      {"\x80", 0},
      {"\xF0\x9F\x98\x80\xC3", 1},
      {"abc\xE2", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IncompleteTail(c.bytes), c.tail) << testing::PrintToString(c.bytes);
  }
}

TEST(TakeCharacters, CountsCharactersLineEndsAndTheColumn) {
  const std::size_t all = SIZE_MAX;
  struct Case {
    std::string bytes;
    std::size_t most;
    bool final;
    std::size_t bytesTaken, characters, lineEnds, afterLast;
  } cases[] = {
      {"", all, true, 0, 0, 0, 0},
      {"abc", all, true, 3, 3, 0, 3},
      {"abc", 2, true, 2, 2, 0, 2},
      {"abc", 0, true, 0, 0, 0, 0},
      {"a\nbc", all, true, 4, 4, 1, 2},
      {"a\r\n", all, true, 3, 3, 1, 0},
      {"\n\n\n", all, true, 3, 3, 3, 0},
      {"a\rb", all, true, 3, 3, 0, 3},  // a lone CR is a character
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", all, true, 9, 3, 0, 3},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 2, true, 5, 2, 0, 2},
      {"ab\xE2\x82", all, false, 2, 2, 0, 2},  // waits for the rest
      {"ab\xE2\x82", all, true, 4, 4, 0, 4},   // the end: each byte alone
      {"\xFF\xFE", all, false, 2, 2, 0, 2},
      // Past the eight bytes of ASCII the fast path takes at once, at every
      // place the last LF can have in them.
      {"0123456789abcdef", all, true, 16, 16, 0, 16},
      {"0123456\n89abcdef", all, true, 16, 16, 1, 8},
      {"\n1234567\n9abcdef", all, true, 16, 16, 2, 7},
      {"01234567\n", all, true, 9, 9, 1, 0},
      {"\n1234567", all, true, 8, 8, 1, 7},
      {"0123456789abcdef", 9, true, 9, 9, 0, 9},
      {"01234567\xC3\xA9"
       "0123456789",
       all, true, 20, 19, 0, 19},
      {"0\n234567\xC3\xA9"
       "0123456\n89",
       all, true, 20, 19, 2, 2},
  };
  for (const Case& c : cases) {
    const Tally t = TakeCharacters(c.bytes, c.most, c.final);
    EXPECT_EQ((std::vector<std::size_t>{t.bytes, t.characters, t.lineEnds, t.afterLast}),
              (std::vector<std::size_t>{c.bytesTaken, c.characters, c.lineEnds, c.afterLast}))
        << testing::PrintToString(c.bytes) << " most " << c.most;
  }
}

std::string Decode(const std::string& in, bool final, std::size_t* used = nullptr,
                   Kernel kernel = kFastest) {
  std::string out(in.size() * 2 + 8, '\0');
  const Decoded d = DecodeUtf16(kernel, in.data(), in.size(), final, out.data(), out.size());
  if (used != nullptr) *used = d.used;
  out.resize(d.made);
  return out;
}

TEST(DecodeUtf16, WellFormedAndBadUnits) {
  struct Case {
    std::string in;
    bool final;
    std::string out;
    std::size_t used;
  } cases[] = {
      {"", true, "", 0},
      {Le(u"abc"), true, "abc", 6},
      {Le(u"abcdefghij\r\n"), true, "abcdefghij\r\n", 24},
      {Le(u"\u00e9\u20ac"), true, "\xC3\xA9\xE2\x82\xAC", 4},
      {Le(u"\U0001F600"), true, "\xF0\x9F\x98\x80", 4},
      {Le(u"\U0010FFFF"), true, "\xF4\x8F\xBF\xBF", 4},
      {Le(u"\uFEFFa"), true,
       "\xEF\xBB\xBF"
       "a",
       4},  // a mark past the start is a character
      {Le(std::u16string(1, u'\0')), true, std::string(1, '\0'), 2},
      // An odd byte at the end waits, or at the end of the file is U+FFFD.
      {Le(u"ab") + "c", false, "ab", 4},
      {Le(u"ab") + "c", true, "ab" + kFffd, 5},
      {"c", true, kFffd, 1},
      // A high surrogate at the end waits for its partner.
      {Le(u"a\xD83D"), false, "a", 2},
      {Le(u"a\xD83D"), true, "a" + kFffd, 4},
      {Le(u"a\xD83D") + "x", false, "a", 2},
      {Le(u"a\xD83D") + "x", true, "a" + kFffd + kFffd, 5},
      // Lone surrogates: one U+FFFD each, and the text after them reads.
      {Le(u"\xD83D"
          u"b"),
       true, kFffd + "b", 4},
      {Le(u"\xDE00"
          u"b"),
       true, kFffd + "b", 4},
      {Le(u"\xDE00\xD83D"), true, kFffd + kFffd, 4},
      {Le(u"\xD83D\xD83D\xDE00"), true, kFffd + "\xF0\x9F\x98\x80", 6},
      {Le(u"abcd\xDE00"
          u"efgh"),
       true, "abcd" + kFffd + "efgh", 18},
  };
  for (const Case& c : cases) {
    for (Kernel kernel : {Kernel::kPortable, Kernel::kSse2}) {
      std::size_t used = 0;
      EXPECT_EQ(Decode(c.in, c.final, &used, kernel), c.out)
          << testing::PrintToString(c.in) << " kernel " << static_cast<int>(kernel);
      EXPECT_EQ(used, c.used) << testing::PrintToString(c.in);
    }
  }
}

// The room given is never passed, and a decode resumed where it stopped
// gives the same text as one decode of everything.
TEST(DecodeUtf16, StopsWhereTheRoomEndsAndResumes) {
  const std::string in = Le(u"abcdefgh\u00e9\u20ac\U0001F600xyz\xDE00tail of the text");
  const std::string whole = Decode(in, true);
  for (std::size_t room = 4; room <= 12; ++room) {
    std::string out;
    std::size_t at = 0;
    while (at < in.size()) {
      std::string piece(room, '\0');
      const Decoded d = DecodeUtf16(in.data() + at, in.size() - at, true, piece.data(), room);
      ASSERT_GT(d.used, 0u) << "room " << room;
      ASSERT_LE(d.made, room);
      out.append(piece, 0, d.made);
      at += d.used;
    }
    EXPECT_EQ(out, whole) << "room " << room;
  }
}

TEST(EncodeUtf16, WellFormedAndBadBytes) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"", u""},
      {"abc\r\n", u"abc\r\n"},
      {std::string(1, '\0'), std::u16string(1, u'\0')},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xFF"
       "a",
       u"\uFFFD"
       u"a"},
      {"\xC3(", u"\uFFFD("},
      {"\xE2\x82", u"\uFFFD\uFFFD"},            // cut at the end: one per byte
      {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate in UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    for (Kernel kernel : {Kernel::kPortable, Kernel::kSse2}) {
      std::string out = "x";  // appends
      EncodeUtf16(kernel, c.in, out);
      EXPECT_EQ(out, "x" + Le(c.out))
          << testing::PrintToString(c.in) << " kernel " << static_cast<int>(kernel);
    }
  }
}

// Every kind of character, at the edges of each UTF-8 length and of the
// surrogates, goes to UTF-16 and back unchanged.
TEST(EncodeUtf16, RoundTripsEveryLength) {
  std::u16string units;
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                      0x10000u, 0x1F600u, 0x10FFFFu}) {
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = Decode(Le(units), true);
  EXPECT_EQ(TakeCharacters(utf8, SIZE_MAX, true).characters, 12u);
  std::string back;
  EncodeUtf16(utf8, back);
  EXPECT_EQ(back, Le(units));
}

// The runs that TakeCharacters and DecodeUtf16 take many units at a time
// (of 8, 16, 64 bytes) agree with one character at a time, wherever a LF,
// a character beyond ASCII or a bad unit falls in them.
TEST(FastPaths, AgreeWithOneCharacterAtATime) {
  std::uint32_t x = 12345;
  const auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16; };
  const char* const pieces8[] = {
      "a", "\n", "\r", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82"};
  const char16_t pieces16[] = {u'a', u'\n', u'\u00e9', u'\u20ac', 0xD83D, 0xDE00, u'z'};
  for (int round = 0; round < 400; ++round) {
    // Mostly ASCII, with one rare piece somewhere in a long run.
    const std::size_t length = next() % 300;
    const std::uint32_t rare = next() % 40 + 1;
    std::string utf8;
    std::u16string units;
    while (utf8.size() < length) {
      const bool odd = next() % rare == 0;
      utf8 += odd ? pieces8[next() % std::size(pieces8)] : (next() % 50 == 0 ? "\n" : "x");
      units += odd ? pieces16[next() % std::size(pieces16)] : (next() % 50 == 0 ? u'\n' : u'x');
    }
    const std::size_t most = next() % 2 ? SIZE_MAX : next() % 300;
    for (bool final : {false, true}) {
      Tally slow;
      for (std::size_t i = 0; i < utf8.size() && slow.characters < most;) {
        const std::size_t n = CharacterLength(utf8.data() + i, utf8.size() - i, final);
        if (n == 0) break;
        slow.afterLast = utf8[i] == '\n' ? 0 : slow.afterLast + 1;
        slow.lineEnds += utf8[i] == '\n';
        ++slow.characters;
        i += n;
        slow.bytes = i;
      }
      const Tally fast = TakeCharacters(utf8, most, final);
      ASSERT_EQ(
          (std::vector<std::size_t>{fast.bytes, fast.characters, fast.lineEnds, fast.afterLast}),
          (std::vector<std::size_t>{slow.bytes, slow.characters, slow.lineEnds, slow.afterLast}))
          << testing::PrintToString(utf8) << " most " << most;
    }
    // One unit at a time against all at once.
    const std::string bytes = Le(units);
    std::string slow;
    std::size_t at = 0;
    while (at < bytes.size()) {
      char piece[8];
      const std::size_t size =
          std::min<std::size_t>(bytes.size() - at, at + 4 <= bytes.size() ? 4 : 2);
      Decoded d = DecodeUtf16(bytes.data() + at, size, true, piece, sizeof piece);
      if (d.used == 4 && piece[0] != '\xF0') {  // a unit and the next: take the first alone
        d = DecodeUtf16(bytes.data() + at, 2, true, piece, sizeof piece);
      }
      slow.append(piece, d.made);
      at += d.used;
    }
    ASSERT_EQ(Decode(bytes, true), slow) << testing::PrintToString(bytes);
  }
}

// The decoders of both kernels against the unit-at-a-time one the stream
// started with (Utf16Reference.h): each piece at every place of a run of
// text, so that it falls at each unit of a block of 8 and of 16 and a pair
// lies across two blocks, in ASCII and in mixed text, with and without an
// odd byte at the end, final or not, with room for everything and with the
// room ending anywhere. Nothing may be written past the room.
TEST(Utf16Kernels, DecodeAsTheReferenceWhereverAPieceFalls) {
  const std::string pieces[] = {
      Le(u"\xD83D"),                    // a high surrogate alone
      Le(u"\xDE00"),                    // a low surrogate alone
      Le(u"\U0001F600"),                // a pair
      Le(u"\xD83D\xD83D\xDE00"),        // a high alone, then a pair
      Le(u"\xDE00\xD83D"),              // a low, then a high: both alone
      Le(u"\xD83D\uE000\xDBFF\uFFFF"),  // a high before a unit past the lows
      Le(u"\U0001F600\U0010FFFF\U00010000"),
      Le(u"\x7F\x80\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF"),  // each length's edges
      Le(std::u16string(1, u'\0')) + Le(u"\uFEFF"),
      Le(std::u16string(9, u'\u4e2d')),  // a block of units of 3 bytes: the most a block makes
  };
  const std::u16string texts[] = {
      u"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ",
      u"a\u00e9b\u20acc\u4e2dd\u0416efgh\u00dfijkl\u6587mnopqrs\u00fctuvwxyz\u0416\u0416\u20ac",
  };
  const Kernel kernels[] = {Kernel::kPortable, Kernel::kSse2};
  constexpr char kUntouched = '\x5A';
  constexpr std::size_t kGuard = 40;
  for (const std::string& piece : pieces) {
    for (const std::u16string& text : texts) {
      for (std::size_t place = 0; place <= 40; ++place) {
        for (const char* tail : {"", "\x3D"}) {
          const std::string in = Le(text.substr(0, place)) + piece + Le(text) + tail;
          const std::size_t whole = in.size() * 2 + 8;
          for (bool final : {false, true}) {
            for (std::size_t room :
                 {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5},
                  std::size_t{12}, std::size_t{13}, std::size_t{24}, std::size_t{25},
                  std::size_t{31}, std::size_t{33}, place, place + 2, place + 3, whole}) {
              std::string expected(room, kUntouched);
              const Decoded want = zk_core_test::reference::DecodeUtf16(in.data(), in.size(), final,
                                                                        expected.data(), room);
              expected.resize(want.made);
              for (Kernel kernel : kernels) {
                std::string out(room + kGuard, kUntouched);
                const Decoded got =
                    DecodeUtf16(kernel, in.data(), in.size(), final, out.data(), room);
                ASSERT_EQ(got.used, want.used)
                    << testing::PrintToString(in) << " room " << room << " final " << final
                    << " kernel " << static_cast<int>(kernel);
                ASSERT_EQ(out.substr(0, got.made), expected)
                    << testing::PrintToString(in) << " room " << room << " final " << final
                    << " kernel " << static_cast<int>(kernel);
                ASSERT_EQ(out.substr(room), std::string(kGuard, kUntouched))
                    << "written past the room: " << testing::PrintToString(in) << " room " << room
                    << " kernel " << static_cast<int>(kernel);
              }
            }
          }
        }
      }
    }
  }
}

// The encoders of both kernels against the character-at-a-time one, with
// each piece (well formed or not) at every place of a run of ASCII and of
// mixed text, and at its end, where a sequence may be cut.
TEST(Utf16Kernels, EncodeAsTheReferenceWhereverAPieceFalls) {
  const std::string pieces[] = {
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",
      "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",  // each length's edges
      "\xFF",
      "\x80",
      "\xC3(",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xC0\x80",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xE0\x9F\xBF",
      std::string(1, '\0'),
  };
  const std::string texts[] = {
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ",
      "a\xC3\xA9"
      "b\xE2\x82\xAC"
      "cdefghij\xE4\xB8\xAD"
      "klmnopq\xD0\x96rstuvwxyz\xF0\x9F\x98\x80"
      "0123456789",
  };
  const Kernel kernels[] = {Kernel::kPortable, Kernel::kSse2};
  for (const std::string& piece : pieces) {
    for (const std::string& text : texts) {
      for (std::size_t place = 0; place <= 40; ++place) {
        for (const std::string& in :
             {text.substr(0, place) + piece + text, text.substr(0, place) + piece}) {
          std::string expected = "x";  // appends
          zk_core_test::reference::EncodeUtf16(in, expected);
          for (Kernel kernel : kernels) {
            std::string out = "x";
            EncodeUtf16(kernel, in, out);
            ASSERT_EQ(out, expected)
                << testing::PrintToString(in) << " kernel " << static_cast<int>(kernel);
          }
        }
      }
    }
  }
}

}  // namespace
