#include "window/qt/Program.h"

#include <QApplication>
#include <QCoreApplication>
#include <chrono>
#include <memory>

#include "platform/host/EventPump.h"
#include "window/qt/frmZelkarin.h"

namespace zelkarin {

void InstallEventPump() {
  // A pass of the event loop lays out and paints the window, a millisecond
  // or two, while the loops that yield (Read File, the folder-chain walk)
  // yield after steps of a few microseconds: passing on every call would
  // spend nearly all their time painting. So a call passes when kSlice has
  // gone by since the last pass, and the window still gets a pass at least
  // every kSlice (and one step) while a loop keeps yielding.
  using Clock = std::chrono::steady_clock;
  constexpr auto kSlice = std::chrono::milliseconds(10);
  auto lastPass = std::make_shared<Clock::time_point>();  // none yet
  platform::SetEventPump([lastPass, kSlice] {
    if (Clock::now() - *lastPass < kSlice) return;
    QCoreApplication::processEvents();
    *lastPass = Clock::now();
  });
}

int Run(Dialogs& dialogs, Launcher& launcher) {
  InstallEventPump();
  frmZelkarin form(dialogs, launcher);
  if (!form.Form_Load()) return kLoadFailedStatus;
  form.show();
  return QApplication::exec();
}

}  // namespace zelkarin
