#include "fsobj/pTextStream.h"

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

}  // namespace

void pTextStream::CloseObj() const { Need(Obj).Close(); }

bool pTextStream::AtEndOfLine() {
  return fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, false,
                                [&](std::string&, bool& r) { r = Need(Obj).AtEndOfLine(); });
}

bool pTextStream::AtEndOfStream() {
  return fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, false,
                                [&](std::string&, bool& r) { r = Need(Obj).AtEndOfStream(); });
}

std::string pTextStream::ReadAll() {
  return fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, std::string(),
                                [&](std::string&, std::string& r) { r = Need(Obj).ReadAll(); });
}

std::string pTextStream::ReadLine() {
  return fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, std::string(),
                                [&](std::string&, std::string& r) { r = Need(Obj).ReadLine(); });
}

void pTextStream::WriteStr(const std::string& Text) {
  fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, fsobj::detail::NoResult{},
                         [&](std::string&, auto&) { Need(Obj).Write(Text); });
}

void pTextStream::WriteLine(const std::string& Text) {
  fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, fsobj::detail::NoResult{},
                         [&](std::string&, auto&) { Need(Obj).WriteLine(Text); });
}

void pTextStream::WriteBlankLines(std::int32_t Lines) {
  fsobj::detail::Guarded(DescriptionRecorder{lastErr_}, fsobj::detail::NoResult{},
                         [&](std::string&, auto&) { Need(Obj).WriteBlankLines(Lines); });
}
