/// \file
/// The Qt program's start: the event pump, the window, Load and the event
/// loop.
#pragma once

#include "window/Commands.h"  // kLoadFailedStatus

namespace zelkarin {
class Dialogs;
class Launcher;
class VersionReader;
class DateFormat;

/// Makes platform::DoEvents() run QCoreApplication::processEvents(), at most
/// once every kPassInterval (window/ReadPacing.h).
void InstallEventPump();

/// The program, for a running QApplication: installs the event pump, makes
/// frmZelkarin over the services, runs its Load, shows it and dispatches
/// events until the window is closed. Returns the event loop's status, or
/// kLoadFailedStatus when Load failed (Load has told the user why).
int Run(Dialogs& dialogs, Launcher& launcher, VersionReader& version, DateFormat& dates);
/// The same with the program's version and dates (BuiltVersion, LocaleDates).
int Run(Dialogs& dialogs, Launcher& launcher);

}  // namespace zelkarin
