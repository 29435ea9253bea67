// modZelkarin: the program's module. It holds the one file-system facade
// that every command of the window shares, and the program's start.
#pragma once

#include <memory>

#include "fsobj/pFileSystemObject.h"

namespace zelkarin {
class Dialogs;
class Launcher;
}  // namespace zelkarin

namespace modZelkarin {

// The program's one facade. Empty until frmZelkarin's Load makes it; then
// the same instance until the program ends, when it is released.
extern std::unique_ptr<pFileSystemObject> goFS;

// The exit status of a program whose window could not be loaded.
inline constexpr int kLoadFailedStatus = 1;

// Makes platform::DoEvents() run QCoreApplication::processEvents().
void InstallEventPump();

// The program, for a running QApplication: installs the event pump, makes
// frmZelkarin, runs its Load, shows it and dispatches events until the
// window is closed. Returns the event loop's status, or kLoadFailedStatus
// when Load failed (Load has told the user why).
int Run(zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher);

}  // namespace modZelkarin
