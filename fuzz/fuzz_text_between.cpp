// GetTextBetween over any text and markers: it never fails, and it agrees
// with a byte-by-byte reading of the rule it implements.
//
// Input: text NUL begin NUL end (missing pieces are "").
#include <cstdlib>

#include "fsobj/internal/PathText.h"
#include "fuzz/FuzzInput.h"

namespace {

// The 1-based position of `what` in `text`, searching from `start`; 0 when
// the text is empty, the start lies beyond its end, or nothing matches.
std::size_t SlowFind(std::size_t start, const std::string& text, const std::string& what) {
  if (text.empty() || start > text.size()) return 0;
  for (std::size_t i = start; i + what.size() <= text.size() + 1; ++i) {
    bool same = true;
    for (std::size_t k = 0; k < what.size() && same; ++k) same = text[i - 1 + k] == what[k];
    if (same) return i;
  }
  return 0;
}

std::string Expected(const std::string& text, const std::string& begin, const std::string& end) {
  const std::size_t b = begin.size();
  const std::size_t p = SlowFind(1, text, begin);
  if (p == 0) return {};
  const std::size_t f = SlowFind(p + b + 1, text, end);
  if (f == 0) return {};
  std::string r;
  for (std::size_t i = p + b; i < f; ++i) r += text[i - 1];
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zkfuzz::Pieces in(data, size);
  const std::string text = in.Next();
  const std::string begin = in.Next();
  const std::string end = in.Next();

  const std::string got = fsobj::detail::GetTextBetween(text, begin, end);
  if (got != Expected(text, begin, end)) std::abort();
  // A piece is cut only from between the two markers, both in the text.
  if (!got.empty() && got.size() + begin.size() + end.size() > text.size()) std::abort();
  return 0;
}
