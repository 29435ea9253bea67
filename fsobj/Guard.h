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
#include <type_traits>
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

// An operation of one step may instead make its whole result at once: the
// body takes nothing and returns the result (or nothing, for NoResult). A
// failure then returns Result{}, the neutral value, and the step text is
// empty. Without a result to fill in and a step text to keep, a member that
// is called once per line (ReadLine, AtEndOfStream) costs little more than
// the component's own call.
template <class Result, class Recorder, class Body>
Result Guarded(Recorder&& recorder, Body&& body) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      body();
      recorder.Completed();
      return Result{};
    } else {
      Result result = body();
      recorder.Completed();
      return result;
    }
  } catch (...) {
    recorder.Failed(std::string(), platform::CurrentFailure());
    return Result{};
  }
}

}  // namespace fsobj::detail
