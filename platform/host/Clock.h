/// \file
/// The local clock, behind a process-wide hook so that tests can fix the
/// date.
#pragma once

#include <functional>

#include "zk_platform_export.h"

namespace platform {

/// A local date and time, to the second.
struct LocalTime {
  int year = 0;    ///< four digits
  int month = 0;   ///< 1..12
  int day = 0;     ///< 1..31
  int hour = 0;    ///< 0..23
  int minute = 0;  ///< 0..59
  int second = 0;  ///< 0..59 (60 on a leap second)
};

/// The current local date and time.
ZK_PLATFORM_EXPORT LocalTime LocalNow();

/// Answers LocalNow() in place of the system's clock.
using ClockHook = std::function<LocalTime()>;
/// Replaces the clock (empty: the system's); returns the hook it replaces.
ZK_PLATFORM_EXPORT ClockHook SetClockHook(ClockHook hook);

}  // namespace platform
