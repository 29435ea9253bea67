// modZelkarin: the program's module. It holds the one file-system facade
// that every command of the window shares, and the event pump through which
// the library's long loops let the window answer. The program's start is in
// Program.h.
#pragma once

#include <memory>

#include "fsobj/pFileSystemObject.h"

namespace modZelkarin {

// The program's one facade. Empty until frmZelkarin's Load makes it; then
// the same instance until the program ends, when it is released.
extern std::unique_ptr<pFileSystemObject> goFS;

// Makes platform::DoEvents() run QCoreApplication::processEvents().
void InstallEventPump();

}  // namespace modZelkarin
