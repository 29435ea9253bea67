#include "platform/host/posix/Paths.h"

#include <limits.h>

#include <cstring>

#include "platform/api/Failure.h"
#include "platform/core/Wildcard.h"
#include "platform/host/CurrentDirectory.h"

namespace platform::posix {
namespace {

// Appends the components of `text` to the normalised absolute path `out`.
// One pass over the bytes into a buffer made to size: the chain creation
// normalises every level of a path, so this runs once per level. Returns
// false, with `out` cut back, for a component longer than NAME_MAX.
bool AppendComponents(std::string& out, std::string_view text) {
  std::size_t n = out.size();
  out.resize(n + text.size() + 1);  // at most one '/' more than text has
  char* buf = out.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (*p == '/') {
      ++p;
      continue;
    }
    const char* q = p;
    while (q < end && *q != '/') ++q;
    const std::size_t len = static_cast<std::size_t>(q - p);
    if (len > NAME_MAX) {
      out.resize(n);
      return false;
    }
    if (len == 2 && p[0] == '.' && p[1] == '.') {
      // Takes away the last component (never above the root).
      while (n > 0 && buf[n - 1] != '/') --n;
      if (n > 0) --n;
    } else if (len != 1 || p[0] != '.') {
      buf[n++] = '/';
      std::memcpy(buf + n, p, len);
      n += len;
    }
    p = q;
  }
  out.resize(n);
  return true;
}

// The one routine of Normalise and TryNormalise: 0 with `result` set, or the
// number of the rule that `text` breaks. Throws only what reading the
// current directory throws, and std::bad_alloc.
//
// A text the host would refuse is refused before anything is asked, the
// current directory included: the chain creation passes every level of a
// path, however long.
std::int32_t NormaliseInto(std::string_view text, NormalPath& result) {
  if (text.size() >= PATH_MAX) return err::kBadFileName;
  if (text.find('\0') != std::string_view::npos) return err::kBadFileName;
  result.full.clear();
  if (text.empty() || text.front() != '/') {
    if (!AppendComponents(result.full, CurrentDirectory())) return err::kBadFileName;
  }
  if (!AppendComponents(result.full, text)) return err::kBadFileName;
  if (result.full.empty()) result.full.push_back('/');
  if (result.full.size() >= PATH_MAX) return err::kBadFileName;  // the NUL counts too

  std::string_view last = text.substr(text.rfind('/') + 1);  // npos + 1 == 0
  result.folderOnly = last.empty() || last == "." || last == "..";
  return 0;
}

}  // namespace

NormalPath Normalise(std::string_view text) {
  NormalPath result;
  if (const std::int32_t failure = NormaliseInto(text, result)) Raise(failure);
  return result;
}

std::int32_t TryNormalise(std::string_view text, NormalPath& out) noexcept {
  try {
    return NormaliseInto(text, out);
  } catch (...) {
    return CurrentFailure().Number();
  }
}

std::string_view LastComponent(std::string_view abs) noexcept {
  return abs.substr(abs.rfind('/') + 1);
}

std::string ParentOf(std::string_view abs) {
  std::size_t cut = abs.rfind('/');
  if (cut == 0 || cut == std::string_view::npos) return "/";
  return std::string(abs.substr(0, cut));
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out += folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool HasWildcard(std::string_view name) noexcept {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  return platform::MatchesWildcard(pattern, name);
}

}  // namespace platform::posix
