// The local clock, behind a process-wide hook so that tests can fix the
// date.
#pragma once

#include <functional>

namespace platform {

// A local date and time, to the second.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

// The current local date and time.
LocalTime LocalNow();

using ClockHook = std::function<LocalTime()>;
// Replaces the clock (empty: the system's); returns the hook it replaces.
ClockHook SetClockHook(ClockHook hook);

}  // namespace platform
