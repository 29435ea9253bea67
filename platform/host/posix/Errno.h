/// \file
/// How the native component turns the C library's error numbers into
/// failures. Every errno that leaves a system call goes through here, so the
/// mapping is the same for every member.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/Failure.h"

namespace platform::posix {

/// What a missing path (ENOENT) was expected to be: a missing file is 53
/// "File not found", a missing folder 76 "Path not found".
enum class Missing { kFile, kFolder };

/// Whether `errnum` says that a path is not there: its last name is missing
/// (ENOENT) or a name on the way is not a folder (ENOTDIR).
inline bool MeansMissing(int errnum) noexcept { return errnum == ENOENT || errnum == ENOTDIR; }

/// The failure number for `errnum`:
///   ENOENT                   53 or 76, as `missing` says
///   ENOTDIR                  76
///   EACCES, EPERM, EROFS     70
///   EEXIST                   58
///   ENOSPC, EDQUOT           61
///   ENAMETOOLONG             52
///   ENOMEM                   7
///   EINVAL                   5
///   anything else            75
std::int32_t FailureNumber(int errnum, Missing missing = Missing::kFile) noexcept;

/// The cause of a failure of the system call `call` on `path` with `errnum`.
SystemCause Cause(int errnum, std::string_view call, std::string_view path);

/// Throws the failure of FailureNumber(errnum, missing), with its standard
/// description, caused by `call` on `path`: the full path of what the call
/// worked on, or the entry's name for a call relative to an open folder when
/// the full path is not at hand, or "" for a call on an open descriptor that
/// has none.
[[noreturn]] void RaiseErrno(int errnum, std::string_view call, std::string_view path,
                             Missing missing = Missing::kFile);

/// Throws for a file at `absPath` that is not there, as `call` found with
/// `errnum` (ENOENT or ENOTDIR): 53 when its parent is an existing folder, 76
/// when the parent folder itself is missing.
[[noreturn]] void RaiseFileMissing(const std::string& absPath, std::string_view call,
                                   int errnum = ENOENT);

}  // namespace platform::posix
