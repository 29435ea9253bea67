// GetPathPart in both syntaxes: POSIX paths have no drive part; in Windows
// syntax the drive part is the text before the first ":" from the second
// character on, else the text before the first "$" from there followed by
// "$", else "".
//
// Input: one byte choosing the syntax (odd: POSIX), then the path.
#include <cstdlib>

#include "fsobj/internal/PathText.h"
#include "fuzz/FuzzInput.h"

namespace {

// The text before the first `mark` at index 1 or later, or "".
std::string Before(const std::string& path, char mark) {
  for (std::size_t i = 1; i < path.size(); ++i)
    if (path[i] == mark) return path.substr(0, i);
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool posix = (data[0] & 1) != 0;
  const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto syntax = posix ? platform::PathSyntax::Posix : platform::PathSyntax::Windows;

  std::string got;
  try {
    got = fsobj::detail::GetPathPart(path, syntax);
  } catch (...) {
    std::abort();  // pure text work: nothing to fail on but memory
  }

  std::string expected;
  if (!posix) {
    expected = Before(path, ':');
    if (expected.empty()) {
      expected = Before(path, '$');
      if (!expected.empty()) expected += '$';
    }
  }
  if (got != expected) std::abort();
  return 0;
}
