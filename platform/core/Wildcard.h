/// \file
/// The wildcard matcher of the components whose names are bytes (POSIX, and
/// the in-memory component of the tests): one routine, by character, that
/// reads no locale.
#pragma once

#include <cstddef>
#include <string_view>

#include "zk_platform_export.h"

namespace platform {

/// The length in bytes of the character that starts at `at` of `text`: a
/// valid UTF-8 sequence (1 to 4 bytes; no overlong form, no surrogate,
/// nothing past U+10FFFF), or 1 for a byte that starts none.
ZK_PLATFORM_EXPORT std::size_t CharacterLength(std::string_view text, std::size_t at) noexcept;

/// Whether `name` matches the wildcard `pattern`: '*' stands for any run of
/// characters, '?' for exactly one character (CharacterLength), every other
/// character for itself, compared byte for byte ('[' and '\' included, so
/// matching is case-sensitive). A leading '.' of the name must be matched by
/// a '.' at the start of the pattern: "*" passes over hidden names, ".*"
/// takes them. The same answer in every locale; time linear in the product
/// of the lengths at worst, no recursion.
ZK_PLATFORM_EXPORT bool MatchesWildcard(std::string_view pattern, std::string_view name) noexcept;

}  // namespace platform
