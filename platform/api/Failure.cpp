#include "platform/api/Failure.h"

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <string.h>
#endif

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

Failure::Failure(std::int32_t number, SystemCause cause)
    : number_(number), description_(StandardDescription(number)), cause_(std::move(cause)) {}

Failure::Failure(std::int32_t number, std::string description, SystemCause cause)
    : number_(number), description_(std::move(description)), cause_(std::move(cause)) {}

void Raise(std::int32_t number) { throw Failure(number); }

void Raise(std::int32_t number, std::string description) {
  throw Failure(number, std::move(description));
}

void Raise(std::int32_t number, SystemCause cause) { throw Failure(number, std::move(cause)); }

void Raise(std::int32_t number, std::string description, SystemCause cause) {
  throw Failure(number, std::move(description), std::move(cause));
}

std::string SystemErrorText(std::int32_t code) {
  if (code == 0) return std::string();
  std::string text;
#ifdef _WIN32
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The system's buffer goes also when the copy below cannot be made.
  struct Freer {
    void operator()(wchar_t* p) const noexcept { ::LocalFree(p); }
  };
  const std::unique_ptr<wchar_t, Freer> owned(buffer);
  if (n != 0 && buffer != nullptr) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0,
                                           nullptr, nullptr);
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size));
      ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), size, nullptr,
                            nullptr);
    }
  }
#else
  char buffer[256];
  // The GNU strerror_r returns its text, the XSI one fills the buffer.
  auto pick = [&](auto result) -> const char* {
    if constexpr (std::is_same_v<decltype(result), int>) {
      return result == 0 ? buffer : nullptr;
    } else {
      return result;
    }
  };
  if (const char* t = pick(::strerror_r(code, buffer, sizeof buffer))) text = t;
#endif
  // One line: the system's line ends (FormatMessage ends its texts in CR LF)
  // become blanks, and trailing blanks go.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string SystemCause::Text() const {
  if (Empty()) return std::string();
  std::string text = call;
  if (!path.empty()) {
    if (!text.empty()) text += ' ';
    text += '\'';
    text += path;
    text += '\'';
  }
  if (code != 0) {
    const std::string system = SystemErrorText(code);
    if (!text.empty()) text += ": ";
    if (!system.empty()) text += system + " ";
#ifdef _WIN32
    text += "(error " + std::to_string(code) + ")";
#else
    text += "(errno " + std::to_string(code) + ")";
#endif
  }
  return text;
}

namespace {

// The last resort when a failure cannot be copied: the standard description,
// or none at all when even that cannot be allocated; of the cause, the code
// alone (which needs no allocation).
Failure Fallback(std::int32_t number, std::int32_t code = 0) noexcept {
  try {
    return Failure(number, SystemCause{code, {}, {}});
  } catch (...) {
    return Failure(number, std::string(), SystemCause{code, {}, {}});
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
      return Fallback(f.Number(), f.Cause().code);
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
