/// \file
/// The wildcard matching of the Windows component, on the names that a
/// listing by handle gives (WinPrimitives::List): the rules by which
/// FindFirstFileExW matches the last component of its path, so that a
/// folder held open is matched as the system matches a folder by its path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

/// A wildcard pattern as FindFirstFileExW takes it.
/// - The pattern "*.*" is "*". In any other, each '?' is a DOS '?', each
///   '*' that a '.' follows a DOS '*', and each '.' that a '?' or a '*'
///   follows a DOS '.'; every other character stands as it is ('<', '>'
///   and '"', which no name holds, are those three themselves, as the
///   system takes them).
/// - A name matches where the whole of it does, a character being one
///   UTF-16 unit: '*' takes any run of characters; a DOS '*' any run that
///   does not take the last '.' of the name; a DOS '?' one character that
///   is no '.', or none where a '.' comes next or the name has ended; a DOS
///   '.' a '.', or none where the name has ended; every other character
///   takes itself, both upcased as the system upcases names
///   (native::Upcase), so case does not count.
/// An entry of a folder matches where its name or its short (8.3) name
/// does (the caller asks for each).
class WinWildcard {
 public:
  explicit WinWildcard(std::wstring_view pattern);
  /// Whether `name` matches; time linear in the product of the lengths at
  /// worst. One thread at a time: it keeps its working space.
  bool Matches(std::wstring_view name);

 private:
  std::wstring expression_;  // the pattern upcased, with the DOS wildcards
  std::wstring name_;        // the name upcased
  // Which characters of the expression the name matched up to so far
  // (one more: all of it), before and after the next character.
  std::vector<unsigned char> now_;
  std::vector<unsigned char> next_;
};

}  // namespace platform::win32
