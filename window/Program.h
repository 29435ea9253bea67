// The program's start: the one place that knows both the module (its
// facade and event pump) and the window, so that neither includes the
// other.
#pragma once

namespace zelkarin {
class Dialogs;
class Launcher;

// The exit status of a program whose window could not be loaded.
inline constexpr int kLoadFailedStatus = 1;

// The program, for a running QApplication: installs the event pump, makes
// frmZelkarin, runs its Load, shows it and dispatches events until the
// window is closed. Returns the event loop's status, or kLoadFailedStatus
// when Load failed (Load has told the user why).
int Run(Dialogs& dialogs, Launcher& launcher);

}  // namespace zelkarin
