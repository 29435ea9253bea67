#include "platform/core/PathText.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace platform::core::pathtext {
namespace {

bool IsSeparator(PathSyntax syntax, char c) noexcept {
  return c == '/' || (syntax == PathSyntax::Windows && c == '\\');
}

bool IsLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A text cut into its drive part, the separators that root it and the
// rest, which starts with no separator.
struct Parts {
  std::string_view drive;
  std::string_view root;
  std::string_view rest;

  // "\\server\share" rather than "c:".
  bool Unc() const noexcept { return drive.size() > 2; }
  // The drive part and the root, as written.
  std::size_t PrefixSize() const noexcept { return drive.size() + root.size(); }
};

std::size_t DriveEnd(PathSyntax syntax, std::string_view s) noexcept {
  if (syntax == PathSyntax::Posix) return 0;
  if (s.size() >= 2 && IsLetter(s[0]) && s[1] == ':') return 2;
  if (s.size() < 3 || !IsSeparator(syntax, s[0]) || !IsSeparator(syntax, s[1]) ||
      IsSeparator(syntax, s[2])) {
    return 0;
  }
  // "\\server", then the share where one follows (after one separator or
  // more, as the system counts them).
  std::size_t server = 2;
  while (server < s.size() && !IsSeparator(syntax, s[server])) ++server;
  std::size_t start = server;
  while (start < s.size() && IsSeparator(syntax, s[start])) ++start;
  std::size_t share = start;
  while (share < s.size() && !IsSeparator(syntax, s[share])) ++share;
  return share > start ? share : server;
}

Parts Split(PathSyntax syntax, std::string_view s) noexcept {
  Parts parts;
  const std::size_t drive = DriveEnd(syntax, s);
  std::size_t root = drive;
  while (root < s.size() && IsSeparator(syntax, s[root])) ++root;
  parts.drive = s.substr(0, drive);
  parts.root = s.substr(drive, root - drive);
  parts.rest = s.substr(root);
  return parts;
}

// `rest` without the separators at its end.
std::string_view TrimEnd(PathSyntax syntax, std::string_view rest) noexcept {
  while (!rest.empty() && IsSeparator(syntax, rest.back())) rest.remove_suffix(1);
  return rest;
}

std::size_t LastSeparator(PathSyntax syntax, std::string_view text) noexcept {
  for (std::size_t i = text.size(); i > 0; --i) {
    if (IsSeparator(syntax, text[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// The position of the dot that starts the extension of `name`, or npos.
std::size_t ExtensionDot(PathSyntax syntax, std::string_view name) noexcept {
  if (name == "." || name == "..") return std::string_view::npos;
  const std::size_t dot = name.rfind('.');
  if (dot == 0 && syntax == PathSyntax::Posix) return std::string_view::npos;
  return dot;
}

// A component as the system reads it in Windows syntax: without its
// trailing dots and blanks, unless it is "." or "..".
std::string_view SystemComponent(PathSyntax syntax, std::string_view name) noexcept {
  if (syntax == PathSyntax::Posix || name == "." || name == "..") return name;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// The rooted text `text` normalised: the root written in the syntax's
// form, '.' and ".." resolved, one separator between components.
std::string Normalise(PathSyntax syntax, std::string_view text) {
  const char separator = Separator(syntax);
  const Parts parts = Split(syntax, text);
  std::string out;
  if (parts.Unc()) {
    // "\\server\share", one separator between them, each the syntax's own.
    out.assign(2, separator);
    for (const char c : parts.drive.substr(2)) {
      if (!IsSeparator(syntax, c)) {
        out.push_back(c);
      } else if (out.back() != separator) {
        out.push_back(separator);
      }
    }
    out.push_back(separator);
  } else {
    out = parts.drive;
    if (!parts.root.empty()) out.push_back(separator);
  }
  const std::size_t rootSize = out.size();
  std::vector<std::size_t> starts;  // where each component kept in `out` starts
  std::string_view rest = parts.rest;
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(syntax, rest[end])) ++end;
    const std::string_view name = SystemComponent(syntax, rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!starts.empty()) {
        out.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    starts.push_back(out.size());
    if (out.size() > rootSize) out.push_back(separator);
    out += name;
  }
  return out;
}

}  // namespace

std::string BuildPath(PathSyntax syntax, std::string_view path, std::string_view name) {
  if (path.empty()) return std::string(name);
  if (name.empty()) return std::string(path);
  std::size_t lead = 0;
  while (lead < name.size() && IsSeparator(syntax, name[lead])) ++lead;
  std::string out(path);
  if (IsSeparator(syntax, path.back())) {
    out += name.substr(lead);
  } else {
    const bool bareDrive = DriveEnd(syntax, path) == 2 && path.size() == 2;
    if (lead == 0 && !bareDrive) out.push_back(Separator(syntax));
    out += name;
  }
  return out;
}

std::string GetFileName(PathSyntax syntax, std::string_view path) {
  const std::string_view rest = TrimEnd(syntax, Split(syntax, path).rest);
  const std::size_t cut = LastSeparator(syntax, rest);
  return std::string(cut == std::string_view::npos ? rest : rest.substr(cut + 1));
}

std::string GetBaseName(PathSyntax syntax, std::string_view path) {
  const std::string name = GetFileName(syntax, path);
  const std::size_t dot = ExtensionDot(syntax, name);
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string GetExtensionName(PathSyntax syntax, std::string_view path) {
  const std::string name = GetFileName(syntax, path);
  const std::size_t dot = ExtensionDot(syntax, name);
  return dot == std::string_view::npos ? std::string() : name.substr(dot + 1);
}

std::string GetParentFolderName(PathSyntax syntax, std::string_view path) {
  const Parts parts = Split(syntax, path);
  const std::string_view rest = TrimEnd(syntax, parts.rest);
  if (rest.empty()) return {};
  std::size_t cut = LastSeparator(syntax, rest);
  if (cut == std::string_view::npos) return std::string(path.substr(0, parts.PrefixSize()));
  while (cut > 0 && IsSeparator(syntax, rest[cut - 1])) --cut;
  return std::string(path.substr(0, parts.PrefixSize() + cut));
}

std::string GetDriveName(PathSyntax syntax, std::string_view path) {
  return std::string(Split(syntax, path).drive);
}

std::string GetTempName() {
  // One generator per thread, seeded once from the system's random source
  // (or the clock, where there is none).
  thread_local std::mt19937 generator = [] {
    std::uint32_t seed = 0;
    try {
      seed = std::random_device{}();
    } catch (...) {
    }
    seed ^= static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937(seed);
  }();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::uint32_t value = generator() & 0xFFFFFu;
  std::string name = "rad00000.tmp";
  for (std::size_t i = 7; i >= 3; --i) {
    name[i] = kDigits[value & 0xFu];
    value >>= 4;
  }
  return name;
}

std::string GetAbsolutePathName(PathSyntax syntax, std::string_view path,
                                std::string_view currentDirectory,
                                const DriveDirectory& driveDirectory) {
  const char separator = Separator(syntax);
  if (syntax == PathSyntax::Windows && path.substr(0, 4) == R"(\\?\)") return std::string(path);
  const Parts parts = Split(syntax, path);
  std::string text;
  if (!parts.root.empty() && (!parts.drive.empty() || syntax == PathSyntax::Posix)) {
    text = path;  // full already
  } else if (parts.Unc()) {
    text = path;  // "\\server" alone
  } else if (!parts.drive.empty()) {
    // "c:x": below the current directory of drive c:.
    const Parts current = Split(syntax, currentDirectory);
    if (!current.drive.empty() && !current.Unc() && Lower(current.drive[0]) == Lower(path[0])) {
      text = currentDirectory;
    } else if (driveDirectory) {
      text = driveDirectory(std::string(parts.drive));
      if (DriveEnd(syntax, text) != 2 || Lower(text[0]) != Lower(path[0])) text.clear();
    }
    if (text.empty()) text = parts.drive;
    text.push_back(separator);
    text += parts.rest;
  } else if (!parts.root.empty()) {
    // "\x": at the root of the current directory's drive.
    text = Split(syntax, currentDirectory).drive;
    text += path;
  } else {
    text = currentDirectory;
    text.push_back(separator);
    text += path;
  }
  return Normalise(syntax, text);
}

}  // namespace platform::core::pathtext
