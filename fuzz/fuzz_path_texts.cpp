// The component's path texts in both syntaxes, against what holds for any
// text: nothing fails but memory; a full path is made full again as it is,
// starts at a root, ends in no separator (but for a root) and holds no "."
// or ".." component; the parent and the drive are where the path starts;
// the base name and the extension make up the file name; BuildPath starts
// with its folder.
//
// Input: one byte choosing the syntax (odd: POSIX), then the path and the
// name for BuildPath, split at the first NUL.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "platform/core/PathText.h"

namespace {

namespace pathtext = platform::core::pathtext;
using platform::PathSyntax;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool IsSeparator(PathSyntax syntax, char c) {
  return c == '/' || (syntax == PathSyntax::Windows && c == '\\');
}

// The root a full path starts with: "/", "c:\", "\\server\share\".
std::size_t RootSize(PathSyntax syntax, const std::string& full) {
  if (syntax == PathSyntax::Posix) return 1;
  if (full.size() >= 3 && full[1] == ':') return 3;
  std::size_t at = 2;
  for (int part = 0; part < 2 && at < full.size(); ++part) {
    at = full.find('\\', at);
    if (at == std::string::npos) return full.size();
    ++at;
  }
  return at;
}

void CheckFull(PathSyntax syntax, const std::string& full, const std::string& cwd) {
  const char separator = platform::Separator(syntax);
  if (syntax == PathSyntax::Windows && StartsWith(full, R"(\\?\)")) return;  // as it stands
  Check(pathtext::GetAbsolutePathName(syntax, full, cwd) == full);
  if (syntax == PathSyntax::Posix) {
    Check(StartsWith(full, "/"));
  } else {
    Check((full.size() >= 3 && full[1] == ':' && full[2] == '\\') || StartsWith(full, R"(\\)"));
  }
  const std::size_t root = RootSize(syntax, full);
  Check(root <= full.size());
  if (full.size() > root) Check(full.back() != separator);
  std::string_view rest = std::string_view(full).substr(root);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(separator), rest.size());
    const std::string_view name = rest.substr(0, end);
    Check(!name.empty() && name != "." && name != "..");
    if (syntax == PathSyntax::Windows) Check(name.back() != '.' && name.back() != ' ');
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const PathSyntax syntax = (data[0] & 1) != 0 ? PathSyntax::Posix : PathSyntax::Windows;
  zkfuzz::Pieces pieces(data + 1, size - 1);
  const std::string path = pieces.Next();
  const std::string name = pieces.Next();
  const std::string cwd = syntax == PathSyntax::Posix ? "/home/me" : R"(D:\work)";

  try {
    CheckFull(syntax, pathtext::GetAbsolutePathName(syntax, path, cwd), cwd);

    const std::string parent = pathtext::GetParentFolderName(syntax, path);
    Check(StartsWith(path, parent) && parent.size() < path.size() + (path.empty() ? 1 : 0));
    Check(StartsWith(path, pathtext::GetDriveName(syntax, path)));
    if (syntax == PathSyntax::Posix) Check(pathtext::GetDriveName(syntax, path).empty());

    const std::string file = pathtext::GetFileName(syntax, path);
    Check(path.find(file) != std::string::npos);
    for (const char c : file) Check(!IsSeparator(syntax, c));
    const std::string base = pathtext::GetBaseName(syntax, path);
    const std::string extension = pathtext::GetExtensionName(syntax, path);
    Check(extension.empty() ? (file == base || file == base + ".")
                            : file == base + "." + extension);

    const std::string built = pathtext::BuildPath(syntax, path, name);
    Check(StartsWith(built, path));
    Check(built.size() <= path.size() + 1 + name.size());
  } catch (...) {
    std::abort();  // pure text work: nothing to fail on but memory
  }
  return 0;
}
