// The event pump: how the library lets the window process its pending
// events during long work. A process-wide hook that does nothing until the
// window installs its pump.
#pragma once

#include <functional>

namespace platform {

// Lets the window process its pending events. Does nothing until an event
// pump is installed.
void DoEvents();

using EventPump = std::function<void()>;
// Installs the event pump (empty: none); returns the pump it replaces.
EventPump SetEventPump(EventPump pump);

}  // namespace platform
