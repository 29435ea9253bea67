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

template <class Result, class Body>
Result Guard(std::string& lastErr, Result result, Body&& body) noexcept {
  return fsobj::detail::Guarded(DescriptionRecorder{lastErr}, std::move(result),
                                std::forward<Body>(body));
}

}  // namespace

void pTextStream::CloseObj() const { Need(Obj).Close(); }

bool pTextStream::AtEndOfLine() {
  return Guard(lastErr_, false, [&](std::string&, bool& r) { r = Need(Obj).AtEndOfLine(); });
}

bool pTextStream::AtEndOfStream() {
  return Guard(lastErr_, false, [&](std::string&, bool& r) { r = Need(Obj).AtEndOfStream(); });
}

std::string pTextStream::ReadAll() {
  return Guard(lastErr_, std::string(),
               [&](std::string&, std::string& r) { r = Need(Obj).ReadAll(); });
}

std::string pTextStream::ReadLine() {
  return Guard(lastErr_, std::string(),
               [&](std::string&, std::string& r) { r = Need(Obj).ReadLine(); });
}

void pTextStream::WriteStr(const std::string& Text) {
  Guard(lastErr_, fsobj::detail::NoResult{}, [&](std::string&, auto&) { Need(Obj).Write(Text); });
}

void pTextStream::WriteLine(const std::string& Text) {
  Guard(lastErr_, fsobj::detail::NoResult{},
        [&](std::string&, auto&) { Need(Obj).WriteLine(Text); });
}

void pTextStream::WriteBlankLines(std::int32_t Lines) {
  Guard(lastErr_, fsobj::detail::NoResult{},
        [&](std::string&, auto&) { Need(Obj).WriteBlankLines(Lines); });
}
