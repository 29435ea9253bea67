// How the native component turns the C library's error numbers into
// failures. Every errno that leaves a system call goes through here, so the
// mapping is the same for every member.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

namespace platform::posix {

// What a missing path (ENOENT) was expected to be: a missing file is 53
// "File not found", a missing folder 76 "Path not found".
enum class Missing { kFile, kFolder };

// Whether `errnum` says that a path is not there: its last name is missing
// (ENOENT) or a name on the way is not a folder (ENOTDIR).
inline bool MeansMissing(int errnum) noexcept { return errnum == ENOENT || errnum == ENOTDIR; }

// The failure number for `errnum`:
//   ENOENT                   53 or 76, as `missing` says
//   ENOTDIR                  76
//   EACCES, EPERM, EROFS     70
//   EEXIST                   58
//   ENOSPC, EDQUOT           61
//   ENAMETOOLONG             52
//   ENOMEM                   7
//   EINVAL                   5
//   anything else            75
std::int32_t FailureNumber(int errnum, Missing missing = Missing::kFile) noexcept;

// Throws the failure of FailureNumber(errnum, missing), with its standard
// description.
[[noreturn]] void RaiseErrno(int errnum, Missing missing = Missing::kFile);

// Throws for a file at `absPath` that is not there: 53 when its parent is an
// existing folder, 76 when the parent folder itself is missing.
[[noreturn]] void RaiseFileMissing(const std::string& absPath);

}  // namespace platform::posix
