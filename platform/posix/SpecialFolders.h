/// \file
/// The special folders of Linux and the version information of its files,
/// for the component's GetSpecialFolder and GetFileVersion.
#pragma once

#include <string>

#include "platform/core/SpecialPrimitives.h"

namespace platform::posix {

/// The temporary folder: $TMPDIR where it is an absolute path of a folder
/// that is there, else "/tmp" (the rule of the C library's own temporary
/// files). Never fails.
std::string TemporaryFolder();

/// The special folders and file versions of Linux, one for the process:
/// - the temporary folder (2) is TemporaryFolder();
/// - the Windows folder (0) and the system folder (1) fail with 5: Linux has
///   no folder of that meaning, and a stand-in ("/", "/usr/lib") would lead
///   a program that writes there or looks there for the system's libraries
///   astray;
/// - FileVersion is "": no file on Linux carries the version information
///   that the Windows component reads.
core::SpecialPrimitives& SpecialFolders() noexcept;

}  // namespace platform::posix
