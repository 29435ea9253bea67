/// \file
/// The types of files by their names, from the shared MIME database of the
/// system (freedesktop.org's shared-mime-info, as Debian's package of that
/// name installs it): read where it lies, never bundled, and never a cause
/// of failure.
///
/// The database is every folder "mime" of the XDG data folders, in their
/// order: $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS
/// (else /usr/local/share and /usr/share); a folder that is not absolute is
/// passed over. Of each, "globs2" gives the name patterns of the types
/// ("weight:type:pattern[:flags]", "cs" among the flags for a pattern whose
/// case counts) and "<media>/<subtype>.xml" a type's description, the
/// <comment> without xml:lang. The patterns of a later folder come before
/// those of an earlier one, which may drop them ("__NOGLOBS__").
///
/// The database is read again whenever the folders or its globs2 files
/// change (path, size, time), so a test may point XDG_DATA_DIRS at a small
/// database of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

/// The database's "mime" folders as the environment names them now, the
/// most important first, each ending in "/".
std::vector<std::string> MimeFolders();

/// The type that the database gives a file called `name`: "text/plain" for
/// "a.txt". A pattern without wildcards ("Makefile") wins over the others;
/// among those, the highest weight, then the longest pattern. Case does not
/// count unless the pattern says so (such a pattern wins a tie). "" where
/// no pattern matches or there is no database.
std::string MimeTypeOfName(std::string_view name);

/// The description of the type `mime` ("Plain text document" for
/// "text/plain"), from the first data folder that describes it; "" where
/// none does.
std::string MimeComment(std::string_view mime);

/// MimeComment(MimeTypeOfName(name)), with the database brought up to date
/// once.
std::string MimeCommentOfName(std::string_view name);

}  // namespace platform::posix
