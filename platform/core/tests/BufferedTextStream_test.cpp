// The one text stream over a channel in memory: the three forms of a file,
// Read, Skip, SkipLine, Line and Column, characters cut between two reads
// or two writes, and bad input. What every component's stream does with
// UTF-8 files is the conformance suite's (testsupport/Conformance.cpp).
#include "platform/core/BufferedTextStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/tests/TestChannel.h"

namespace {

using namespace platform::err;
using platform::Ref;
using platform::TextStream;
using platform::core::MakeBufferedTextStream;
using zk_core_test::FileBytes;
using zk_core_test::Le;
using zk_core_test::TestChannel;
namespace tristate = platform::tristate;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kMark = "\xFF\xFE";

int FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::Failure& f) {
    return f.Number();
  }
  return 0;
}

Ref<TextStream> Reader(const std::string& bytes, std::int32_t format = tristate::kFalse,
                       std::size_t most = SIZE_MAX) {
  auto file = std::make_shared<FileBytes>();
  file->bytes = bytes;
  return MakeBufferedTextStream(std::make_unique<TestChannel>(file, most), true, format);
}

// A stream that writes into `file`, which keeps what it had.
Ref<TextStream> Writer(const std::shared_ptr<FileBytes>& file,
                       std::int32_t format = tristate::kFalse) {
  return MakeBufferedTextStream(std::make_unique<TestChannel>(file), false, format);
}

// Every character of the stream, one Read(1) at a time.
std::vector<std::string> Characters(TextStream& in) {
  std::vector<std::string> characters;
  while (!in.AtEndOfStream()) characters.push_back(in.Read(1));
  return characters;
}

TEST(StreamForms, AFormatOutsideTheThreeIsRefused) {
  for (std::int32_t format : {-3, 1, 2, 8}) {
    auto file = std::make_shared<FileBytes>();
    EXPECT_EQ(FailureOf([&] { Writer(file, format); }), kInvalidCall) << format;
    EXPECT_EQ(file->closes, 1) << "the channel is given back";
  }
}

// A UTF-16 file reads as the same text as its UTF-8 twin, mark or no mark,
// however its bytes come from the file.
TEST(StreamForms, AUtf16FileReadsAsItsUtf8Twin) {
  const std::u16string text =
      u"first line\r\nd\u00e9j\u00e0 \u20ac \U0001F600\n\nlast, without a line end";
  const std::string twin =
      "first line\r\nd\xC3\xA9j\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80\n\nlast, without a line end";
  const std::vector<std::string> lines = {"first line",
                                          "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80", "",
                                          "last, without a line end"};
  for (const std::string& bytes : {kMark + Le(text), Le(text)}) {
    for (std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{5}, SIZE_MAX}) {
      SCOPED_TRACE("read " + std::to_string(most) + (bytes[0] == '\xFF' ? ", mark" : ""));
      EXPECT_EQ(Reader(bytes, tristate::kTrue, most)->ReadAll(), twin);
      auto in = Reader(bytes, tristate::kTrue, most);
      std::vector<std::string> got;
      while (!in->AtEndOfStream()) got.push_back(in->ReadLine());
      EXPECT_EQ(got, lines);
      EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), kInputPastEnd);
    }
  }
  // A mark only counts at the start; the 8-bit form keeps it as bytes.
  EXPECT_EQ(Reader(kMark + Le(u"\uFEFFx"), tristate::kTrue)->ReadAll(), "\xEF\xBB\xBFx");
  EXPECT_EQ(Reader(kMark + "x", tristate::kFalse)->ReadAll(), kMark + "x");
  EXPECT_TRUE(Reader(kMark, tristate::kTrue)->AtEndOfStream());
  EXPECT_TRUE(Reader("", tristate::kTrue)->AtEndOfStream());
}

// Lines across the buffer of a UTF-16 file: its decoded text is cut where
// the file's bytes are, and a surrogate pair may be cut there too.
TEST(StreamForms, Utf16LinesAcrossTheBuffer) {
  for (std::size_t at : {32767u, 32768u, 65535u, 65536u, 65537u}) {
    const std::u16string first(at, u'a');
    const std::u16string bytes = first + u"\U0001F600\r\n" + first + u"\xE9";
    auto in = Reader(Le(bytes), tristate::kTrue);
    EXPECT_EQ(in->ReadLine(), std::string(at, 'a') + "\xF0\x9F\x98\x80") << at;
    EXPECT_EQ(in->ReadLine(), std::string(at, 'a') + "\xC3\xA9") << at;
    EXPECT_TRUE(in->AtEndOfStream());
  }
}

TEST(StreamForms, BadInputReadsAsReplacementsAndLosesNothingAfterIt) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t format;
    std::vector<std::string> characters;
  } cases[] = {
      {"an odd byte at the end", Le(u"ab") + "c", tristate::kTrue, {"a", "b", kFffd}},
      {"one odd byte", "c", tristate::kTrue, {kFffd}},
      {"a high surrogate at the end", Le(u"a\xD83D"), tristate::kTrue, {"a", kFffd}},
      {"a lone high surrogate", Le(u"\xD83Dz"), tristate::kTrue, {kFffd, "z"}},
      {"a lone low surrogate", Le(u"\xDE00z"), tristate::kTrue, {kFffd, "z"}},
      {"a pair after a lone high one",
       Le(u"\xD83D\U0001F600"),
       tristate::kTrue,
       {kFffd, "\xF0\x9F\x98\x80"}},
      {"a high surrogate and an odd byte", Le(u"\xD83D") + "x", tristate::kTrue, {kFffd, kFffd}},
      // UTF-8: a byte that begins no character is one, as it is.
      {"a lone continuation byte", "a\x80z", tristate::kFalse, {"a", "\x80", "z"}},
      {"a cut sequence", "\xE2\x82z", tristate::kFalse, {"\xE2", "\x82", "z"}},
      {"a cut sequence at the end",
       "z\xF0\x9F\x98",
       tristate::kFalse,
       {"z", "\xF0", "\x9F", "\x98"}},
      {"an overlong form", "\xC0\xAF", tristate::kFalse, {"\xC0", "\xAF"}},
      {"a surrogate in UTF-8", "\xED\xA0\x80", tristate::kFalse, {"\xED", "\xA0", "\x80"}},
      {"0xFF", "\xFF\xFE", tristate::kFalse, {"\xFF", "\xFE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t most : {std::size_t{1}, SIZE_MAX}) {
      auto in = Reader(c.bytes, c.format, most);
      EXPECT_EQ(Characters(*in), c.characters);
      std::string all;
      for (const std::string& ch : c.characters) all += ch;
      EXPECT_EQ(Reader(c.bytes, c.format, most)->ReadAll(), all);
    }
  }
}

// Read and Skip count characters; a UTF-8 sequence and a surrogate pair
// are one. Read gives what is left when fewer are; 62 at the end, 5 for a
// negative count, and neither consumes anything.
TEST(StreamRead, CountsCharactersInEveryForm) {
  const std::string twin = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  const std::u16string units = u"a\u00e9\u20ac\U0001F600z";
  for (const auto& [bytes, format] :
       {std::pair{twin, tristate::kFalse}, std::pair{kMark + Le(units), tristate::kTrue}}) {
    for (std::size_t most : {std::size_t{1}, SIZE_MAX}) {
      auto in = Reader(bytes, format, most);
      EXPECT_EQ(in->Read(0), "");
      EXPECT_EQ(FailureOf([&] { in->Read(-1); }), kInvalidCall);
      EXPECT_EQ(FailureOf([&] { in->Skip(-1); }), kInvalidCall);
      EXPECT_EQ(in->Read(2), "a\xC3\xA9");
      in->Skip(1);
      EXPECT_EQ(in->Read(1), "\xF0\x9F\x98\x80");
      EXPECT_EQ(in->Column(), 5);
      EXPECT_EQ(in->Read(100), "z");
      EXPECT_EQ(FailureOf([&] { in->Read(1); }), kInputPastEnd);
      EXPECT_EQ(FailureOf([&] { in->Read(0); }), kInputPastEnd);
      EXPECT_EQ(FailureOf([&] { in->Skip(1); }), kInputPastEnd);
      EXPECT_EQ(FailureOf([&] { in->SkipLine(); }), kInputPastEnd);
      EXPECT_EQ(in->Column(), 6) << "the failures moved nothing";
      EXPECT_TRUE(in->AtEndOfStream());

      auto skipped = Reader(bytes, format, most);
      skipped->Skip(100);
      EXPECT_TRUE(skipped->AtEndOfStream());
    }
  }
}

// Line counts the line ends passed, plus one; Column the characters since
// the last one, plus one; after each member in turn.
TEST(StreamPosition, LineAndColumnFollowEveryRead) {
  const std::string text = "ab\xC3\xA9\r\nline two\n\nx\ry\nlast";
  struct Step {
    std::function<void(TextStream&)> read;
    std::int32_t line, column;
  } steps[] = {
      {[](TextStream&) {}, 1, 1},
      {[](TextStream& s) { s.Read(3); }, 1, 4},
      {[](TextStream& s) { s.Read(1); }, 1, 5},  // the CR
      {[](TextStream& s) { s.Read(1); }, 2, 1},  // its LF
      {[](TextStream& s) { s.Skip(4); }, 2, 5},
      {[](TextStream& s) { s.SkipLine(); }, 3, 1},
      {[](TextStream& s) { s.ReadLine(); }, 4, 1},  // an empty line
      {[](TextStream& s) { s.Read(2); }, 4, 3},     // a lone CR is a character
      {[](TextStream& s) { s.ReadLine(); }, 5, 1},
      {[](TextStream& s) { s.ReadLine(); }, 5, 5},  // the last line, without a line end
  };
  for (const std::int32_t format : {tristate::kFalse, tristate::kTrue}) {
    std::string bytes = text;
    if (format == tristate::kTrue) {
      bytes = kMark + Le(u"ab\u00e9\r\nline two\n\nx\ry\nlast");
    }
    auto in = Reader(bytes, format);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      steps[i].read(*in);
      EXPECT_EQ(in->Line(), steps[i].line) << "step " << i << " format " << format;
      EXPECT_EQ(in->Column(), steps[i].column) << "step " << i << " format " << format;
    }
  }
  struct Whole {
    std::string bytes;
    std::function<void(TextStream&)> read;
    std::int32_t line, column;
  } wholes[] = {
      {text, [](TextStream& s) { s.ReadAll(); }, 5, 5},
      {"a\nb\n", [](TextStream& s) { s.ReadAll(); }, 3, 1},
      {"no end", [](TextStream& s) { s.SkipLine(); }, 1, 7},
      {"\xC3\xA9\xC3\xA9", [](TextStream& s) { s.ReadLine(); }, 1, 3},
      {"a\x80\n", [](TextStream& s) { s.Read(2); }, 1, 3},
  };
  for (const Whole& w : wholes) {
    auto in = Reader(w.bytes);
    w.read(*in);
    EXPECT_EQ(in->Line(), w.line) << testing::PrintToString(w.bytes);
    EXPECT_EQ(in->Column(), w.column) << testing::PrintToString(w.bytes);
  }
}

TEST(StreamPosition, LineAndColumnFollowEveryWrite) {
  auto file = std::make_shared<FileBytes>();
  auto out = Writer(file);
  struct Step {
    std::function<void()> write;
    std::int32_t line, column;
  } steps[] = {
      {[] {}, 1, 1},
      {[&] { out->Write("ab\xC3\xA9"); }, 1, 4},
      {[&] { out->WriteLine("\xF0\x9F\x98\x80"); }, 2, 1},
      {[&] { out->WriteBlankLines(3); }, 5, 1},
      {[&] { out->Write("x\ry"); }, 5, 4},
      {[&] { out->Write("1\n2\n345"); }, 7, 4},
      {[&] { out->Write("\xE2\x82"); }, 7, 4},  // a character cut: not yet one
      {[&] { out->Write("\xAC"); }, 7, 5},
      {[&] { out->WriteBlankLines(0); }, 7, 5},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].write();
    EXPECT_EQ(out->Line(), steps[i].line) << "step " << i;
    EXPECT_EQ(out->Column(), steps[i].column) << "step " << i;
  }
  out->Close();
  EXPECT_EQ(file->bytes, "ab\xC3\xA9\xF0\x9F\x98\x80\r\n\r\n\r\n\r\nx\ry1\n2\n345\xE2\x82\xAC");
  EXPECT_EQ(FailureOf([&] { out->Line(); }), kBadFileName);
  EXPECT_EQ(FailureOf([&] { out->Column(); }), kBadFileName);
}

TEST(StreamWrite, Utf16FilesHaveTheirMarkOnce) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"a new file", "", kMark + Le(u"a\u00e9\r\n\r\n\U0001F600")},
      {"appended to a file with bytes", kMark + Le(u"old"),
       kMark + Le(u"old") + Le(u"a\u00e9\r\n\r\n\U0001F600")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = std::make_shared<FileBytes>();
    file->bytes = c.before;
    auto out = Writer(file, tristate::kTrue);
    out->WriteLine("a\xC3\xA9");
    out->WriteBlankLines(1);
    out->Write("\xF0\x9F");  // one character in two writes
    out->Write("\x98\x80");
    out->Close();
    EXPECT_EQ(file->bytes, c.after);
  }
  auto file = std::make_shared<FileBytes>();
  Writer(file, tristate::kTrue)->Close();
  EXPECT_EQ(file->bytes, kMark) << "a file made empty has its mark";

  auto blank = std::make_shared<FileBytes>();
  auto out = Writer(blank, tristate::kTrue);
  out->WriteBlankLines(5000);
  EXPECT_EQ(out->Line(), 5001);
  out->Close();
  std::u16string lines;
  for (int i = 0; i < 5000; ++i) lines += u"\r\n";
  EXPECT_EQ(blank->bytes, kMark + Le(lines));
}

// What is no character in UTF-8 is written to a UTF-16 file as U+FFFD, one
// per byte; a character left cut when the stream closes or is released
// too, and one cut by a line end as well.
TEST(StreamWrite, BadUtf8GoesToUtf16AsReplacements) {
  struct Case {
    std::function<void(TextStream&)> write;
    std::u16string units;
  } cases[] = {
      {[](TextStream& s) {
         s.Write(
             "a\xFF"
             "b");
       },
       u"a\uFFFD"
       u"b"},
      {[](TextStream& s) { s.Write("\xC0\xAF"); }, u"\uFFFD\uFFFD"},
      {[](TextStream& s) { s.Write("\xE2\x82"); }, u"\uFFFD\uFFFD"},
      {[](TextStream& s) { s.WriteLine("\xE2\x82"); }, u"\uFFFD\uFFFD\r\n"},
      {[](TextStream& s) { s.Write("\xE2"), s.WriteBlankLines(2); }, u"\uFFFD\r\n\r\n"},
      {[](TextStream& s) { s.Write("\xE2"), s.Write("x"); }, u"\uFFFDx"},
      {[](TextStream& s) { s.Write("\xE2"), s.Write("\x82"), s.Write("\xAC"); }, u"\u20ac"},
  };
  for (const Case& c : cases) {
    for (bool close : {true, false}) {
      auto file = std::make_shared<FileBytes>();
      {
        auto out = Writer(file, tristate::kTrue);
        c.write(*out);
        if (close) out->Close();
      }
      EXPECT_EQ(file->bytes, kMark + Le(c.units)) << testing::PrintToString(Le(c.units));
    }
  }
  // A long text goes over in pieces, none of which cuts a character.
  std::string text;
  std::u16string units;
  for (int i = 0; i < 20000; ++i) {
    text +=
        "\xE2\x82\xAC"
        "a\xF0\x9F\x98\x80";
    units +=
        u"\u20ac"
        u"a\U0001F600";
  }
  auto file = std::make_shared<FileBytes>();
  auto out = Writer(file, tristate::kTrue);
  out->Write(text);
  EXPECT_EQ(out->Column(), 60001);
  out->Close();
  EXPECT_EQ(file->bytes, kMark + Le(units));
}

// A failed read breaks the stream: every later read and the position fail
// with its number; Close still closes. Wrong direction and Close as for
// every member.
TEST(StreamFailures, TheNewMembersKeepTheStreamsContract) {
  for (const std::int32_t format : {tristate::kFalse, tristate::kTrue}) {
    auto file = std::make_shared<FileBytes>();
    file->bytes =
        format == tristate::kTrue ? Le(std::u16string(200000, u'x')) : std::string(200000, 'x');
    auto channel = std::make_unique<TestChannel>(file);
    TestChannel& c = *channel;
    auto in = MakeBufferedTextStream(std::move(channel), true, format);
    EXPECT_EQ(in->Read(3), "xxx");
    c.FailRead(1, kPathFileAccess);
    EXPECT_EQ(FailureOf([&] { in->Skip(150000); }), kPathFileAccess);
    const std::function<void()> afterwards[] = {[&] { in->Read(1); },    [&] { in->Skip(1); },
                                                [&] { in->SkipLine(); }, [&] { in->Line(); },
                                                [&] { in->Column(); },   [&] { in->ReadLine(); }};
    for (const auto& member : afterwards) EXPECT_EQ(FailureOf(member), kPathFileAccess);
    EXPECT_NO_THROW(in->Close());
    EXPECT_EQ(file->closes, 1);

    auto out = Writer(file, format);
    const std::function<void()> reads[] = {[&] { out->Read(1); }, [&] { out->Skip(1); },
                                           [&] { out->SkipLine(); }};
    for (const auto& read : reads) EXPECT_EQ(FailureOf(read), kBadFileMode);
    out->Close();
    for (const auto& read : reads) EXPECT_EQ(FailureOf(read), kBadFileName);
  }
}

// SkipLine passes over a line of any length without gathering it, and
// lets the window process its events (the stream's pump) while it does.
TEST(StreamSkipLine, ALongLineIsPassedOverAndTheWindowAnswers) {
  const std::string line(std::size_t{40} << 20, 'l');  // past ReadLine's bound
  int passes = 0;
  auto file = std::make_shared<FileBytes>();
  file->bytes = line + "\r\nnext\n";
  auto in = MakeBufferedTextStream(std::make_unique<TestChannel>(file), true, tristate::kFalse,
                                   nullptr, [&] { ++passes; });
  in->SkipLine();
  EXPECT_GE(passes, 10);
  EXPECT_EQ(in->Line(), 2);
  EXPECT_EQ(in->ReadLine(), "next");
}

// A codec of the system's 8-bit form for the tests: bytes 0x80 to 0xFF
// map to U+0100 + the byte, except 0x81, which starts a character of two
// bytes (U+4E00 + the second byte), as in a double-byte code page.
class TestCodec final : public platform::core::EightBitCodec {
 public:
  std::size_t ToUtf8(std::string_view bytes, bool final, std::string& out) const override {
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      char32_t cp = b;
      if (b == 0x81) {
        if (i + 1 == bytes.size()) {
          if (!final) break;
          cp = 0xFFFD;
        } else {
          cp = 0x4E00 + static_cast<unsigned char>(bytes[++i]);
        }
      } else if (b >= 0x80) {
        cp = 0x100 + b;
      }
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
    return i;
  }
  // ASCII as it is, anything else '?'.
  void FromUtf8(std::string_view text, std::string& out) const override {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if ((b & 0xC0) != 0x80) {
        out += '?';
      }
    }
  }
};

TEST(StreamForms, TheEightBitFormGoesThroughTheComponentsCodec) {
  const auto codec = std::make_shared<TestCodec>();
  // A double-byte character cut by every read, and by the buffer's end.
  std::string bytes = std::string(65535, 'a') +
                      "\x81\x01"
                      "b\x90\n\x81";
  for (std::size_t most : {std::size_t{1}, std::size_t{4096}, SIZE_MAX}) {
    auto file = std::make_shared<FileBytes>();
    file->bytes = bytes;
    auto in = MakeBufferedTextStream(std::make_unique<TestChannel>(file, most), true,
                                     tristate::kUseDefault, codec);
    EXPECT_EQ(in->ReadLine(), std::string(65535, 'a') +
                                  "\xE4\xB8\x81"
                                  "b\xC6\x90")
        << most;
    EXPECT_EQ(in->Read(5), kFffd) << "a lead byte at the end of the file";
  }
  auto file = std::make_shared<FileBytes>();
  auto out =
      MakeBufferedTextStream(std::make_unique<TestChannel>(file), false, tristate::kFalse, codec);
  out->WriteLine("caf\xC3\xA9");
  out->Write("\xE2\x82");
  out->Write("\xAC!");
  out->Close();
  EXPECT_EQ(file->bytes, "caf?\r\n?!") << "a character in two writes is one '?'";
}

}  // namespace
