/// \file
/// The failure type of the file-system component and of the library built on
/// it: a number and a description, thrown as an exception and caught at the
/// edge of every guarded operation.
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
namespace err {
inline constexpr std::int32_t kInvalidCall = 5;         ///< bad argument, bad open mode
inline constexpr std::int32_t kOverflow = 6;            ///< a size beyond 32-bit signed
inline constexpr std::int32_t kOutOfMemory = 7;         ///< allocation failed
inline constexpr std::int32_t kInternal = 51;           ///< any other exception
inline constexpr std::int32_t kBadFileName = 52;        ///< embedded NUL, name too long
inline constexpr std::int32_t kFileNotFound = 53;       ///< missing file, no wildcard match
inline constexpr std::int32_t kBadFileMode = 54;        ///< read on a write stream, and back
inline constexpr std::int32_t kFileAlreadyExists = 58;  ///< destination may not be replaced
inline constexpr std::int32_t kDiskFull = 61;           ///< ENOSPC
inline constexpr std::int32_t kInputPastEnd = 62;       ///< reading at the end of a stream
inline constexpr std::int32_t kDeviceUnavailable = 68;  ///< a drive letter that is not there
inline constexpr std::int32_t kPermissionDenied = 70;   ///< EACCES, EPERM, read-only
inline constexpr std::int32_t kDiskNotReady = 71;       ///< a drive without its medium
inline constexpr std::int32_t kPathFileAccess = 75;     ///< other I/O errors
inline constexpr std::int32_t kPathNotFound = 76;       ///< missing folder or parent
inline constexpr std::int32_t kObjectNotSet = 91;       ///< member called on an empty reference
inline constexpr std::int32_t kCantCreateObject = 429;  ///< unknown registered name
inline constexpr std::int32_t kProgram = -1;            ///< raised by the library itself
}  // namespace err

/// The standard description of a failure number ("File not found" for 53).
/// Numbers without one give "Application-defined or object-defined error".
ZK_PLATFORM_EXPORT std::string_view StandardDescription(std::int32_t number) noexcept;

/// A failure: a number (see platform::err) and a description, thrown by the
/// component and caught at the edge of every guarded operation.
class ZK_PLATFORM_EXPORT Failure : public std::exception {
 public:
  /// A failure with the standard description of `number`.
  explicit Failure(std::int32_t number);
  /// A failure with a description of its own.
  Failure(std::int32_t number, std::string description);

  /// The failure's number.
  std::int32_t Number() const noexcept { return number_; }
  /// The failure's description.
  const std::string& Description() const noexcept { return description_; }
  /// The description, for handlers of std::exception.
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::int32_t number_;
  std::string description_;
};

/// @{
/// Throws Failure(number), with its standard description or the one given.
[[noreturn]] ZK_PLATFORM_EXPORT void Raise(std::int32_t number);
[[noreturn]] ZK_PLATFORM_EXPORT void Raise(std::int32_t number, std::string description);
/// @}

/// Turns the exception being handled into a Failure. Call only inside a catch
/// block. A Failure is returned as it is; std::bad_alloc becomes 7 "Out of
/// memory"; another std::exception becomes 51 with its what() text; anything
/// else becomes 51 "Unknown exception". Never throws: when even the copy of a
/// description cannot be made, the standard description of the number is used.
ZK_PLATFORM_EXPORT Failure CurrentFailure() noexcept;

}  // namespace platform
