#include "fsobj/pTextStream.h"

#include <utility>

#include "fsobj/Guard.h"

namespace {

// Keeps the bare description of a failure in the stream wrapper's LastErr.
struct DescriptionRecorder {
  std::string& lastErr;
  void Completed() noexcept { lastErr.clear(); }
  void Failed(const std::string&, const platform::Failure& f) noexcept {
    try {
      lastErr = f.Description();
    } catch (...) {
      lastErr = "Out of memory";  // fits the small-string buffer
    }
  }
};

// The stream, or 91 when the wrapper holds none. The description is
// non-empty, so an empty wrapper always leaves a LastErr.
platform::TextStream& Need(const platform::Ref<platform::TextStream>& obj) {
  if (!obj) platform::Raise(platform::err::kObjectNotSet);
  return *obj;
}

// Every member is one step that makes its whole result.
template <class Result, class Body>
Result Guard(std::string& lastErr, Body&& body) noexcept {
  return fsobj::detail::Guarded<Result>(DescriptionRecorder{lastErr}, std::forward<Body>(body));
}

}  // namespace

void pTextStream::CloseObj() const { Need(Obj).Close(); }

bool pTextStream::AtEndOfLine() {
  return Guard<bool>(lastErr_, [&] { return Need(Obj).AtEndOfLine(); });
}

bool pTextStream::AtEndOfStream() {
  return Guard<bool>(lastErr_, [&] { return Need(Obj).AtEndOfStream(); });
}

std::string pTextStream::ReadAll() {
  return Guard<std::string>(lastErr_, [&] { return Need(Obj).ReadAll(); });
}

std::string pTextStream::ReadLine() {
  return Guard<std::string>(lastErr_, [&] { return Need(Obj).ReadLine(); });
}

void pTextStream::WriteStr(const std::string& Text) {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).Write(Text); });
}

void pTextStream::WriteLine(const std::string& Text) {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).WriteLine(Text); });
}

void pTextStream::WriteBlankLines(std::int32_t Lines) {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).WriteBlankLines(Lines); });
}
