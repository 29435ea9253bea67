#include "platform/host/posix/Errno.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/api/Failure.h"
#include "platform/host/posix/Paths.h"

namespace platform::posix {

std::int32_t FailureNumber(int errnum, Missing missing) noexcept {
  switch (errnum) {
    case ENOENT:
      return missing == Missing::kFile ? err::kFileNotFound : err::kPathNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return err::kPermissionDenied;
    case EEXIST:
      return err::kFileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
      return err::kDiskFull;
    case ENAMETOOLONG:
      return err::kBadFileName;
    case ENOMEM:
      return err::kOutOfMemory;
    case EINVAL:
      return err::kInvalidCall;
    default:
      return err::kPathFileAccess;
  }
}

SystemCause Cause(int errnum, std::string_view call, std::string_view path) {
  return SystemCause{errnum, std::string(call), std::string(path)};
}

void RaiseErrno(int errnum, std::string_view call, std::string_view path, Missing missing) {
  Raise(FailureNumber(errnum, missing), Cause(errnum, call, path));
}

void RaiseFileMissing(const std::string& absPath, std::string_view call, int errnum) {
  struct stat st;
  const std::string parent = ParentOf(absPath);
  const bool parentIsFolder = ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  Raise(parentIsFolder ? err::kFileNotFound : err::kPathNotFound, Cause(errnum, call, absPath));
}

}  // namespace platform::posix
