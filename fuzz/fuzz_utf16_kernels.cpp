// The UTF-16 decoder and encoder of each kernel against the unit-at-a-time
// ones the stream started with (platform/core/tests/Utf16Reference.h): the
// same units used, the same bytes made, on every input and for any room,
// and nothing written past the room; the same UTF-16 from any UTF-8.
//
// Input: one byte of options (bit 0: final; bits 1 to 7: the room, as
// below), then the bytes, decoded as UTF-16LE and encoded as UTF-8.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/TextCodec.h"
#include "platform/core/tests/Utf16Reference.h"

namespace {

using namespace platform::core;

void Require(bool ok) {
  if (!ok) std::abort();
}

constexpr char kUntouched = '\x5A';
constexpr std::size_t kGuard = 64;

void DecodeAsTheReference(std::string_view in, bool final, std::size_t room) {
  std::string expected(room, kUntouched);
  const text::Decoded want =
      zk_core_test::reference::DecodeUtf16(in.data(), in.size(), final, expected.data(), room);
  for (text::Kernel kernel : {text::Kernel::kPortable, text::Kernel::kSse2}) {
    std::string out(room + kGuard, kUntouched);
    const text::Decoded got =
        text::DecodeUtf16(kernel, in.data(), in.size(), final, out.data(), room);
    Require(got.used == want.used && got.made == want.made);
    Require(out.compare(0, got.made, expected, 0, want.made) == 0);
    Require(out.find_first_not_of(kUntouched, room) == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  const bool final = (options & 1) != 0;
  const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

  // Room for everything, and a room that ends somewhere in the text: a
  // few bytes, or a share of what the text makes at most.
  const std::size_t whole = in.size() * 2 + 8;
  DecodeAsTheReference(in, final, whole);
  const unsigned pick = options >> 1;
  DecodeAsTheReference(in, final, pick < 64 ? pick : whole * (pick - 63) / 65);

  std::string expected = "x";  // appends
  zk_core_test::reference::EncodeUtf16(in, expected);
  for (text::Kernel kernel : {text::Kernel::kPortable, text::Kernel::kSse2}) {
    std::string out = "x";
    text::EncodeUtf16(kernel, in, out);
    Require(out == expected);
  }
  return 0;
}
