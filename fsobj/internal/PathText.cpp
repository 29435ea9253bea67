#include "fsobj/internal/PathText.h"

#include "fsobj/internal/Guard.h"

namespace fsobj::detail {
namespace {

// InStr: the 1-based position of `what` in `text`, searching from `start`
// (1-based); 0 when not found, when `text` is empty or `start` lies beyond
// its end. An empty `what` is found at `start`.
size_t InStr(size_t start, const std::string& text, const std::string& what) noexcept {
  if (text.empty() || start < 1 || start > text.size()) return 0;
  size_t at = text.find(what, start - 1);
  return at == std::string::npos ? 0 : at + 1;
}

}  // namespace

std::string GetTextBetween(const std::string& text, const std::string& begin,
                           const std::string& end) noexcept {
  return OrNeutral<std::string>([&]() -> std::string {
    const size_t b = begin.size();
    const size_t p = InStr(1, text, begin);
    if (p == 0) return {};
    const size_t f = InStr(p + b + 1, text, end);
    if (f == 0) return {};
    return text.substr(p + b - 1, f - p - b);
  });
}

std::string GetPathPart(const std::string& path, platform::PathSyntax syntax) {
  if (syntax == platform::PathSyntax::Posix) return {};
  std::string d = GetTextBetween(path, "", ":");
  if (!d.empty()) return d;
  d = GetTextBetween(path, "", "$");
  if (!d.empty()) return d + "$";
  return {};
}

ChainStart PrepareChain(const std::string& path, platform::PathSyntax syntax,
                        const std::function<std::string()>& currentDirectory) {
  const char sep = platform::Separator(syntax);
  const bool posix = syntax == platform::PathSyntax::Posix;
  std::string w = path;
  std::string d = GetPathPart(w, syntax);
  if (d.empty()) {
    // The current directory is read only where the path depends on it: in
    // POSIX syntax the root is "/" whatever the current directory is.
    std::string cwd;
    if (posix) {
      d = std::string(1, sep);
    } else {
      cwd = currentDirectory();
      d = GetPathPart(cwd, syntax) + ":" + sep;
    }
    if (!w.empty() && w.front() == sep) {
      w = d + w;
    } else {
      w = (posix ? currentDirectory() : cwd) + sep + w;
    }
  } else if (d.find('$') == std::string::npos) {
    d += ':';
    d += sep;
  }
  if (w.empty() || w.back() != sep) w += sep;
  std::string first = d + GetTextBetween(w, d, std::string(1, sep)) + sep;
  return ChainStart{std::move(d), std::move(w), std::move(first)};
}

std::string NextLevel(const std::string& completed, const std::string& level,
                      platform::PathSyntax syntax) {
  std::string n = GetTextBetween(completed, level, std::string(1, platform::Separator(syntax)));
  return n.empty() ? std::string() : level + n + platform::Separator(syntax);
}

}  // namespace fsobj::detail
