/// \file
/// Control characters made visible, so that a text written into a file that
/// others parse (the error log) or into the window's labelled lines cannot
/// start a line of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zk_errlog_export.h"

/// The error log's text helpers.
namespace errlog {

/// Returns `text` with each control character written as a visible escape,
/// TAB unchanged:
/// \verbatim
///   CR         \r
///   LF         \n
///   backslash  \\ (doubled)
///   every other C0 control character and DEL: \xHH (two upper-case hex digits)
/// \endverbatim
/// The UTF-8 encodings of the C1 controls (U+0080..U+009F, among them NEL)
/// and of the line and paragraph separators U+2028 and U+2029 become one hex
/// escape per byte. Every other byte, invalid UTF-8 included, is kept.
/// The result never holds CR, LF or any of those characters.
ZK_ERRLOG_EXPORT std::string EscapeControls(std::string_view text);

/// Undoes EscapeControls; empty when `escaped` holds a backslash that does
/// not start one of its escapes.
ZK_ERRLOG_EXPORT std::optional<std::string> UnescapeControls(std::string_view escaped);

}  // namespace errlog
