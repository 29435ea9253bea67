/// \file
/// The Windows program's start: makes frmZelkarin, runs its Load, shows it
/// and dispatches its messages until it is closed.
#pragma once

#include "window/win32/frmZelkarin.h"

namespace zelkarin::win32 {

/// The program, on the calling thread: installs the window's event pump,
/// runs Load, shows the window with `showCommand` and runs the message loop.
/// Returns WM_QUIT's status (0 after the close box or Exit), or
/// kLoadFailedStatus when Load failed (Load has told the user why).
int Run(HINSTANCE instance, int showCommand);

}  // namespace zelkarin::win32
