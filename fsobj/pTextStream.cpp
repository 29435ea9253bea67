/*
 * Forwards the operations of an open text stream to the component and turns their failures into
 * text. A guarded member hands its one call to Guard as a lambda and returns what Guard makes of
 * it. Need is called inside the lambda, so an empty Obj is recorded in LastErr like a failure of
 * the stream itself.
 */
#include "fsobj/pTextStream.h"

#include <utility>

#include "fsobj/internal/Guard.h"
#include "fsobj/internal/Need.h"

namespace {

using fsobj::detail::Need;

// Every member is one step that makes its whole result, and keeps the bare
// description of a failure in the wrapper's LastErr.
template <class Result, class Body>
Result Guard(std::string& lastErr, Body&& body) noexcept {
  return fsobj::detail::Guarded<Result>(fsobj::detail::DescriptionRecorder{lastErr},
                                        std::forward<Body>(body));
}

}  // namespace

// Runs outside Guard, so the text of an earlier guarded failure is still in LastErr afterwards.
void pTextStream::CloseObj() const { Need(Obj).Close(); }

bool pTextStream::AtEndOfLine() {
  return Guard<bool>(lastErr_, [&] { return Need(Obj).AtEndOfLine(); });
}

bool pTextStream::AtEndOfStream() {
  // False also comes back after a failure, so a loop waiting for True has to look at LastErr too.
  return Guard<bool>(lastErr_, [&] { return Need(Obj).AtEndOfStream(); });
}

std::string pTextStream::ReadAll() {
  return Guard<std::string>(lastErr_, [&] { return Need(Obj).ReadAll(); });
}

std::string pTextStream::ReadLine() {
  return Guard<std::string>(lastErr_, [&] { return Need(Obj).ReadLine(); });
}

void pTextStream::WriteStr(const std::string& Text) {
  // NoResult gives Guard a type to return where the step has no value; it is dropped here.
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).Write(Text); });
}

void pTextStream::WriteLine(const std::string& Text) {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).WriteLine(Text); });
}

void pTextStream::WriteBlankLines(std::int32_t Lines) {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).WriteBlankLines(Lines); });
}

std::string pTextStream::Read(std::int32_t Characters) {
  return Guard<std::string>(lastErr_, [&] { return Need(Obj).Read(Characters); });
}

void pTextStream::Skip(std::int32_t Characters) {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).Skip(Characters); });
}

void pTextStream::SkipLine() {
  Guard<fsobj::detail::NoResult>(lastErr_, [&] { Need(Obj).SkipLine(); });
}

std::int32_t pTextStream::Line() {
  return Guard<std::int32_t>(lastErr_, [&] { return Need(Obj).Line(); });
}

std::int32_t pTextStream::Column() {
  return Guard<std::int32_t>(lastErr_, [&] { return Need(Obj).Column(); });
}
