#include "platform/host/EventPump.h"

#include "platform/host/Hook.h"

namespace platform {
namespace {

Hook<EventPump>& ThePump() {
  static Hook<EventPump> hook;
  return hook;
}

}  // namespace

void DoEvents() {
  // Copied out so that the pump may replace itself while it runs.
  EventPump pump = ThePump().Get();
  if (pump) pump();
}

EventPump SetEventPump(EventPump pump) { return ThePump().Exchange(std::move(pump)); }

}  // namespace platform
