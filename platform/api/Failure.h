/// \file
/// The failure type of the file-system component and of the library built on
/// it: a number and a description, thrown as an exception and caught at the
/// edge of every guarded operation, with the system's cause beside them.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "zk_platform_export.h"

/// The platform layer: the failure type, the file-system component's
/// interface, the registry of components and the host services.
namespace platform {

/// Failure numbers, as users of the scripting file-system component know them.
/// An unscoped enumeration over std::int32_t: `err::kFileNotFound` compares
/// with and converts to a plain number, and a caller may raise numbers of its
/// own beside these.
namespace err {
/// The failure numbers of the component and the library.
enum Number : std::int32_t {
  kInvalidCall = 5,         ///< bad argument, bad open mode
  kOverflow = 6,            ///< a size beyond 32-bit signed
  kOutOfMemory = 7,         ///< allocation failed
  kInternal = 51,           ///< any other exception
  kBadFileName = 52,        ///< embedded NUL, name too long
  kFileNotFound = 53,       ///< missing file, no wildcard match
  kBadFileMode = 54,        ///< read on a write stream, and back
  kFileAlreadyExists = 58,  ///< destination may not be replaced
  kDiskFull = 61,           ///< ENOSPC
  kInputPastEnd = 62,       ///< reading at the end of a stream
  kDeviceUnavailable = 68,  ///< a drive letter that is not there
  kPermissionDenied = 70,   ///< EACCES, EPERM, read-only
  kDiskNotReady = 71,       ///< a drive without its medium
  kPathFileAccess = 75,     ///< other I/O errors
  kPathNotFound = 76,       ///< missing folder or parent
  kObjectNotSet = 91,       ///< member called on an empty reference
  kCantCreateObject = 429,  ///< unknown registered name
  kProgram = -1,            ///< raised by the library itself
};
}  // namespace err

/// The standard description of a failure number ("File not found" for 53).
/// Numbers without one give "Application-defined or object-defined error".
ZK_PLATFORM_EXPORT std::string_view StandardDescription(std::int32_t number) noexcept;

/// What the system said when a failure came from a system call: its own
/// error, the call and the path the call was given. Empty (code 0, no call,
/// no path) for a failure that the component or the library raised on its
/// own, and for every failure that did not come from a system call.
struct ZK_PLATFORM_EXPORT SystemCause {
  /// The system's error: errno on POSIX, the GetLastError() code on Windows;
  /// 0 when the system reported none (a check of the component's own after
  /// a call that succeeded).
  std::int32_t code = 0;
  /// The call that failed or whose result was refused: "openat",
  /// "renameat2", "CreateFileW", ...
  std::string call;
  /// The path the call worked on, in UTF-8: the component's full path text,
  /// or the entry's name for a call relative to an open folder when the
  /// full path was not at hand; empty for a call on an open handle that has
  /// none.
  std::string path;

  /// Whether nothing is known: no code, no call, no path.
  bool Empty() const noexcept { return code == 0 && call.empty() && path.empty(); }

  /// One line for diagnostics: `call 'path': system text (errno 13)` on
  /// POSIX (strerror's text), `call 'path': system text (error 5)` on
  /// Windows (FormatMessage's text); the parts that are not known are left
  /// out, and an empty cause is "". Never part of a failure's description.
  std::string Text() const;

  /// Equal when the code, the call and the path are.
  friend bool operator==(const SystemCause&, const SystemCause&) = default;
};

/// The system's own text for the error `code` (strerror on POSIX,
/// FormatMessage on Windows), on one line; "" for 0.
ZK_PLATFORM_EXPORT std::string SystemErrorText(std::int32_t code);

/// A failure: a number (see platform::err) and a description, thrown by the
/// component and caught at the edge of every guarded operation. A failure
/// that a system call caused also carries its SystemCause; the cause is
/// never part of the description, so every text built from the description
/// (LastErr, the error log's entries) is the same with or without it.
class ZK_PLATFORM_EXPORT Failure : public std::exception {
 public:
  /// A failure with the standard description of `number`.
  explicit Failure(std::int32_t number);
  /// A failure with a description of its own.
  Failure(std::int32_t number, std::string description);
  /// A failure with the standard description of `number` and its cause.
  Failure(std::int32_t number, SystemCause cause);
  /// A failure with a description of its own and its cause.
  Failure(std::int32_t number, std::string description, SystemCause cause);

  /// The failure's number.
  std::int32_t Number() const noexcept { return number_; }
  /// The failure's description.
  const std::string& Description() const noexcept { return description_; }
  /// The description, for handlers of std::exception.
  const char* what() const noexcept override { return description_.c_str(); }
  /// What the system said, or an empty cause.
  const SystemCause& Cause() const noexcept { return cause_; }

 private:
  std::int32_t number_;
  std::string description_;
  SystemCause cause_;
};

/// @{
/// Throws Failure(number), with its standard description or the one given,
/// and the cause when one is given.
[[noreturn]] ZK_PLATFORM_EXPORT void Raise(std::int32_t number);
[[noreturn]] ZK_PLATFORM_EXPORT void Raise(std::int32_t number, std::string description);
[[noreturn]] ZK_PLATFORM_EXPORT void Raise(std::int32_t number, SystemCause cause);
[[noreturn]] ZK_PLATFORM_EXPORT void Raise(std::int32_t number, std::string description,
                                           SystemCause cause);
/// @}

/// Turns the exception being handled into a Failure. Call only inside a catch
/// block. A Failure is returned as it is, its cause included; std::bad_alloc
/// becomes 7 "Out of memory"; another std::exception becomes 51 with its
/// what() text; anything else becomes 51 "Unknown exception" (those three
/// without a cause). Never throws: when even the copy of a failure cannot be
/// made, the standard description of the number is used, and of the cause
/// only its code is kept.
ZK_PLATFORM_EXPORT Failure CurrentFailure() noexcept;

}  // namespace platform
