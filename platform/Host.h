/// \file
/// Services of the host that the library and the program rely on: the
/// program's own information, the current directory, the local clock, the
/// event pump and appending to a text file.
///
/// The clock, the current directory and the event pump each go through a
/// process-wide hook, so that the window can pump Qt's events and tests can
/// fix the date or a current directory of another path syntax.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "zk_platform_export.h"

namespace platform {

/// The separator of the host's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

/// The folder that holds the program's executable, without a trailing
/// separator unless it is the root. Empty when it cannot be found out.
ZK_PLATFORM_EXPORT std::string AppPath();

/// The program's title: the executable's name without extension, until the
/// program sets its own.
ZK_PLATFORM_EXPORT std::string AppTitle();
/// Sets the title that AppTitle() returns from now on.
ZK_PLATFORM_EXPORT void SetAppTitle(std::string title);

/// The process's current directory. Throws platform::Failure when it cannot
/// be read (for instance when it was removed).
ZK_PLATFORM_EXPORT std::string CurrentDirectory();

/// Answers CurrentDirectory() in place of the process (throws as it does).
using CurrentDirectoryHook = std::function<std::string()>;
/// Replaces how CurrentDirectory() is answered (empty: the process's own);
/// returns the hook it replaces.
ZK_PLATFORM_EXPORT CurrentDirectoryHook SetCurrentDirectoryHook(CurrentDirectoryHook hook);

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

/// Lets the window process its pending events. Does nothing until an event
/// pump is installed.
ZK_PLATFORM_EXPORT void DoEvents();

/// Processes the window's pending events, for DoEvents().
using EventPump = std::function<void()>;
/// Installs the event pump (empty: none); returns the pump it replaces.
ZK_PLATFORM_EXPORT EventPump SetEventPump(EventPump pump);

/// Appends `bytes` to the file at `path` in a single write, creating the file
/// when it is missing; the file is open only for this call and not locked, so
/// appends of concurrent writers never interleave. Returns false on any
/// failure (nothing or, on a full disk, only part was written).
/// On POSIX the file is made with mode 0600, and only a regular file with one
/// name is written: a symbolic link at `path` is not followed (O_NOFOLLOW), a
/// pipe or device is not waited on, a hard link is refused, and in a sticky,
/// world-writable folder so is a file owned by neither the caller nor the
/// folder's owner. Nothing is written then, and false is returned.
ZK_PLATFORM_EXPORT bool AppendToFile(const std::string& path, std::string_view bytes) noexcept;

}  // namespace platform
