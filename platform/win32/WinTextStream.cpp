#include "platform/win32/WinTextStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/api/Failure.h"
#include "platform/core/Primitives.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinNative.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinResolve.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinHandleChannel.h"

namespace platform::win32 {
std::unique_ptr<core::ByteChannel> OpenFileChannel(const std::wstring& full, std::int32_t ioMode,
                                                   bool create) {
  const bool onlyNew = (ioMode & core::kNewFileOnly) != 0;
  ioMode &= ~core::kNewFileOnly;
  DWORD access = 0;
  switch (ioMode) {
    case iomode::kForReading:
      access = GENERIC_READ;
      break;
    case iomode::kForWriting:
      access = GENERIC_WRITE;
      break;
    case iomode::kForAppending:
      // Append-only access: every write goes to the end of the file.
      access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
      break;
    default:
      Raise(err::kInvalidCall);
  }
  // What is not a file of a disk is no text file, as on every component:
  // 53, before anything is opened where the path says so.
  if (IsDevicePath(full)) Raise(err::kFileNotFound);

  // The file through the resolver: a link on the way, and a final one,
  // only where the trust rule follows it (70), in every mode. Mode 2
  // empties the file only once it is known to be a file of a disk. A file
  // that must be new is made by the call that refuses a name that is there
  // (a link included): 58.
  native::OpenFor how;
  how.access = access | FILE_READ_ATTRIBUTES;
  how.disposition = onlyNew ? FILE_CREATE : create ? FILE_OPEN_IF : FILE_OPEN;
  how.options = FILE_NON_DIRECTORY_FILE;
  how.attributes = FILE_ATTRIBUTE_NORMAL;
  how.itself = onlyNew;
  UniqueHandle h;
  if (const native::NtStatus status = OpenResolved(full, how, !onlyNew, h); status < 0) {
    const DWORD e = native::ErrorOf(status);
    if (IsNotThere(e) || e == ERROR_DIRECTORY) {
      if (create) Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, full), Cause(e, "NtCreateFile", full));
      RaiseFileMissing(full, "NtCreateFile", e);
    }
    // A folder by the name.
    if (status == native::kFileIsADirectory) {
      Raise(err::kPermissionDenied, Cause(e, "NtCreateFile", full));
    }
    RaiseError(e, "NtCreateFile", full);
  }
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) Raise(err::kFileNotFound);
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!GetFileInformationByHandleEx(h.Get(), FileAttributeTagInfo, &info, sizeof info)) {
    RaiseLastError("GetFileInformationByHandleEx", full);
  }
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) Raise(err::kPermissionDenied);
  // The system refuses to write a read-only file; checked here as well,
  // where the system would not (Wine run by root), before mode 2 empties it.
  if (ioMode != iomode::kForReading && (info.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    Raise(err::kPermissionDenied);
  }
  if (ioMode == iomode::kForWriting) {
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(h.Get(), FileEndOfFileInfo, &end, sizeof end)) {
      RaiseLastError("SetFileInformationByHandle", full);
    }
  }
  return MakeHandleChannel(h.Release(), true, full);
}

}  // namespace platform::win32
