/// \file
/// The event pump: how the library lets the window process its pending
/// events during long work. A process-wide hook that does nothing until the
/// window installs its pump.
#pragma once

#include <functional>

#include "zk_platform_export.h"

namespace platform {

/// Lets the window process its pending events. Does nothing until an event
/// pump is installed.
ZK_PLATFORM_EXPORT void DoEvents();

/// Processes the window's pending events, for DoEvents().
using EventPump = std::function<void()>;
/// Installs the event pump (empty: none); returns the pump it replaces.
ZK_PLATFORM_EXPORT EventPump SetEventPump(EventPump pump);

}  // namespace platform
