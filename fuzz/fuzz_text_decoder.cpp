// The text stream's decoder over any bytes: it never fails, makes only
// well-formed UTF-8 from UTF-16, gives the same text however the bytes are
// cut, and a stream's Read, Skip and ReadAll lose nothing and count Line
// and Column as the text they took says.
//
// Input: one byte of options (bit 0: the file is UTF-16; bits 1 to 7: how
// the file's reads and the stream's requests are cut), then the file.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/api/Failure.h"
#include "platform/core/BufferedTextStream.h"
#include "platform/core/TextCodec.h"
#include "platform/core/tests/TestChannel.h"

namespace {

using namespace platform::core;

void Require(bool ok) {
  if (!ok) std::abort();
}

// Every character of `utf8` is well formed.
bool WellFormed(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = text::CharacterLength(utf8.data() + i, utf8.size() - i, true);
    if (n == 1 && static_cast<unsigned char>(utf8[i]) >= 0x80) return false;
    i += n;
  }
  return true;
}

std::string DecodeAll(std::string_view in) {
  std::string out(in.size() * 2 + 8, '\0');
  const text::Decoded d = text::DecodeUtf16(in.data(), in.size(), true, out.data(), out.size());
  Require(d.used == in.size());
  out.resize(d.made);
  return out;
}

// The same decode with the input cut every `step` bytes and the room
// `room` bytes at a time.
std::string DecodeInPieces(std::string_view in, std::size_t step, std::size_t room) {
  std::string out, piece(room, '\0');
  std::string waiting;
  for (std::size_t at = 0; at < in.size() || !waiting.empty();) {
    const std::size_t take = std::min(step, in.size() - at);
    waiting.append(in.substr(at, take));
    at += take;
    const bool final = at == in.size();
    const text::Decoded d =
        text::DecodeUtf16(waiting.data(), waiting.size(), final, piece.data(), room);
    Require(d.made <= room);
    out.append(piece, 0, d.made);
    waiting.erase(0, d.used);
    if (final && d.used == 0 && !waiting.empty()) Require(false);  // no progress at the end
  }
  return out;
}

// True when `in` is whole units with every surrogate paired.
bool WellFormedUtf16(std::string_view in) {
  if (in.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < in.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(in[i]) |
                          (static_cast<unsigned>(static_cast<unsigned char>(in[i + 1])) << 8);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 4 > in.size()) return false;
      const unsigned next = static_cast<unsigned char>(in[i + 2]) |
                            (static_cast<unsigned>(static_cast<unsigned char>(in[i + 3])) << 8);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      i += 2;
    }
  }
  return true;
}

std::shared_ptr<platform::TextStream> Open(std::string_view file, bool utf16, std::size_t most) {
  auto bytes = std::make_shared<zk_core_test::FileBytes>();
  bytes->bytes.assign(file);
  return MakeBufferedTextStream(std::make_unique<zk_core_test::TestChannel>(bytes, most), true,
                                utf16 ? platform::tristate::kTrue : platform::tristate::kFalse);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  const bool utf16 = (options & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t most = (options >> 1) % 7 + 1;  // the channel's reads
  const std::size_t ask = (options >> 4) % 5 + 1;   // the stream's requests

  if (utf16) {
    const std::string whole = DecodeAll(file);
    Require(WellFormed(whole));
    Require(DecodeInPieces(file, most, 4 + ask) == whole);
    if (WellFormedUtf16(file)) {
      std::string back;
      text::EncodeUtf16(whole, back);
      Require(back == file);
    }
  } else {
    // Bytes pass as they are; characters split where CharacterLength says.
    const text::Tally all = text::TakeCharacters(file, SIZE_MAX, true);
    Require(all.bytes == file.size());
  }

  // What a stream reads with ReadAll, and what it reads with Read and Skip
  // in turn: the same text, each part where the last one ended.
  std::string expected;
  try {
    auto whole = Open(file, utf16, most);
    if (!whole->AtEndOfStream()) expected = whole->ReadAll();
  } catch (const platform::Failure&) {
    std::abort();
  }
  if (!utf16) Require(expected == file);
  const text::Tally t = text::TakeCharacters(expected, SIZE_MAX, true);

  auto in = Open(file, utf16, most);
  std::string read;
  std::size_t chars = 0, skipped = 0, turn = 0;
  while (!in->AtEndOfStream()) {
    const auto count = static_cast<std::int32_t>(ask + turn % 3);
    if (++turn % 4 == 0) {
      in->Skip(count);  // at most `count` characters
      skipped += static_cast<std::size_t>(count);
    } else {
      // Each piece holds whole characters: as many as asked, or the rest.
      const std::string piece = in->Read(count);
      const std::size_t n = text::TakeCharacters(piece, SIZE_MAX, true).characters;
      Require(n >= 1 && n <= static_cast<std::size_t>(count));
      chars += n;
      read += piece;
    }
  }
  Require(in->Line() == static_cast<std::int32_t>(t.lineEnds + 1));
  Require(chars + skipped >= t.characters && chars <= t.characters);
  if (skipped == 0) {
    Require(read == expected);
    Require(in->Column() ==
            static_cast<std::int32_t>((t.lineEnds > 0 ? t.afterLast : t.characters) + 1));
  }
  bool past = false;
  try {
    in->Read(1);
  } catch (const platform::Failure& f) {
    past = f.Number() == platform::err::kInputPastEnd;
  }
  Require(past);
  return 0;
}
