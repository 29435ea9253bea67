#include "platform/api/Failure.h"

#include <new>
#include <utility>

namespace platform {

std::string_view StandardDescription(std::int32_t number) noexcept {
  switch (number) {
    case err::kInvalidCall:
      return "Invalid procedure call or argument";
    case err::kOverflow:
      return "Overflow";
    case err::kOutOfMemory:
      return "Out of memory";
    case err::kInternal:
      return "Internal error";
    case err::kBadFileName:
      return "Bad file name or number";
    case err::kFileNotFound:
      return "File not found";
    case err::kBadFileMode:
      return "Bad file mode";
    case err::kFileAlreadyExists:
      return "File already exists";
    case err::kDiskFull:
      return "Disk full";
    case err::kInputPastEnd:
      return "Input past end of file";
    case err::kDeviceUnavailable:
      return "Device unavailable";
    case err::kPermissionDenied:
      return "Permission denied";
    case err::kDiskNotReady:
      return "Disk not ready";
    case err::kPathFileAccess:
      return "Path/File access error";
    case err::kPathNotFound:
      return "Path not found";
    case err::kObjectNotSet:
      return "Object variable not set";
    case err::kCantCreateObject:
      return "Can't create object";
    default:
      return "Application-defined or object-defined error";
  }
}

Failure::Failure(std::int32_t number)
    : number_(number), description_(StandardDescription(number)) {}

Failure::Failure(std::int32_t number, std::string description)
    : number_(number), description_(std::move(description)) {}

void Raise(std::int32_t number) { throw Failure(number); }

void Raise(std::int32_t number, std::string description) {
  throw Failure(number, std::move(description));
}

namespace {

// The last resort when a description cannot be copied: the standard one, or
// none at all when even that cannot be allocated.
Failure Fallback(std::int32_t number) noexcept {
  try {
    return Failure(number);
  } catch (...) {
    return Failure(number, std::string());
  }
}

}  // namespace

Failure CurrentFailure() noexcept {
  try {
    throw;
  } catch (const Failure& f) {
    try {
      return f;
    } catch (...) {
      return Fallback(f.Number());
    }
  } catch (const std::bad_alloc&) {
    return Fallback(err::kOutOfMemory);
  } catch (const std::exception& e) {
    try {
      return Failure(err::kInternal, e.what());
    } catch (...) {
      return Fallback(err::kInternal);
    }
  } catch (...) {
    try {
      return Failure(err::kInternal, "Unknown exception");
    } catch (...) {
      return Fallback(err::kInternal);
    }
  }
}

}  // namespace platform
