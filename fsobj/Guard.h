// The one error-capture mechanism of the library.
//
// A guarded operation runs its body under Guarded(): the body gets the step
// text (to set before each step of an operation of several steps) and the
// result (to fill as it goes). Any exception thrown inside is turned into a
// platform::Failure and handed to the recorder with the step text in force;
// the result is returned as far as the body had made it. When the body
// completes, the recorder is told so. Nothing leaves Guarded().
//
// A recorder is any type with
//   void Completed() noexcept;
//   void Failed(const std::string& step, const platform::Failure& f) noexcept;
#pragma once

#include <string>
#include <utility>

#include "platform/Failure.h"

namespace fsobj::detail {

// The result of an operation that returns nothing.
struct NoResult {};

template <class Result, class Recorder, class Body>
Result Guarded(Recorder&& recorder, Result result, Body&& body) noexcept {
  std::string step;
  try {
    body(step, result);
  } catch (...) {
    recorder.Failed(step, platform::CurrentFailure());
    return result;
  }
  recorder.Completed();
  return result;
}

}  // namespace fsobj::detail
