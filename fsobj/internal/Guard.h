/// \file
/// The one error-capture mechanism of the library.
///
/// A guarded operation runs its body under Guarded(): the body gets the step
/// text (to set before each step of an operation of several steps) and the
/// result (to fill as it goes). Any exception thrown inside is turned into a
/// platform::Failure and handed to the recorder with the step text in force;
/// the result is returned as far as the body had made it. When the body
/// completes, the recorder is told so. Nothing leaves Guarded().
///
/// A recorder is any type with
///   void Completed() noexcept;
///   void Failed(const std::string& step, const platform::Failure& f) noexcept;
///
/// Every try/catch of the library is in this file: the guard in its two
/// forms, the recorder that keeps a bare description, and the two helpers
/// for a failure that does not count (IgnoreFailure, OrNeutral).
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "platform/api/Failure.h"

namespace fsobj::detail {

/// The result of an operation that returns nothing.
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

/// An operation of one step may instead make its whole result at once: the
/// body takes nothing and returns the result (or nothing, for NoResult). A
/// failure then returns Result{}, the neutral value, and the step text is
/// empty. Without a result to fill in and a step text to keep, a member that
/// is called once per line (ReadLine, AtEndOfStream) costs little more than
/// the component's own call.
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

/// Keeps the bare description of a failure in `lastErr`, and empties it when
/// the operation completes: the text stream's LastErr, and the chain
/// creation's account of a path it could not complete. Where `cause` is
/// given, the failure's system cause goes there (emptied on completion),
/// so that a failure passed on as its description keeps it.
struct DescriptionRecorder {
  std::string& lastErr;
  platform::SystemCause* cause = nullptr;
  void Completed() noexcept {
    lastErr.clear();
    if (cause != nullptr) *cause = platform::SystemCause{};
  }
  void Failed(const std::string&, const platform::Failure& f) noexcept {
    try {
      lastErr = f.Description();
    } catch (...) {
      lastErr = "Out of memory";  // fits the small-string buffer
    }
    if (cause == nullptr) return;
    try {
      *cause = f.Cause();
    } catch (...) {
      *cause = platform::SystemCause{f.Cause().code, {}, {}};  // the code needs no memory
    }
  }
};

/// Runs `step` and passes over any failure of it: for a step whose outcome
/// does not decide the operation's, such as the chain walk's yield to the
/// window (whether the chain stands is decided by the request for the folder
/// afterwards), or a recorder's own bookkeeping.
template <class Step>
void IgnoreFailure(Step&& step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

/// The result of `body`, or Result{} (the neutral value) when it fails; the
/// failure itself is dropped. For a pure function whose only failure is an
/// allocation and whose neutral value is a valid answer.
template <class Result, class Body>
Result OrNeutral(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return Result{};
  }
}

}  // namespace fsobj::detail
