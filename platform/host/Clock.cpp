#include "platform/host/Clock.h"

#include <ctime>

#include "platform/host/Hook.h"

namespace platform {
namespace {

Hook<ClockHook>& TheClock() {
  static Hook<ClockHook> hook;
  return hook;
}

LocalTime SystemLocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

LocalTime LocalNow() {
  ClockHook hook = TheClock().Get();
  return hook ? hook() : SystemLocalNow();
}

ClockHook SetClockHook(ClockHook hook) { return TheClock().Exchange(std::move(hook)); }

}  // namespace platform
