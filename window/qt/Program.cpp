#include "window/qt/Program.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "platform/host/EventPump.h"
#include "window/ReadPacing.h"
#include "window/modZelkarin.h"
#include "window/qt/Services.h"
#include "window/qt/frmZelkarin.h"

namespace zelkarin {

void InstallEventPump() {
  // Paced as every window's pump is (window/ReadPacing.h).
  auto pacer = std::make_shared<PassPacer>();
  platform::SetEventPump([pacer] {
    if (!pacer->Due()) return;
    QCoreApplication::processEvents();
    pacer->Passed();
  });
}

int Run(Dialogs& dialogs, Launcher& launcher, VersionReader& version, DateFormat& dates) {
  InstallEventPump();
  frmZelkarin form(modZelkarin::goFS, dialogs, launcher, version, dates);
  if (!form.Form_Load()) return kLoadFailedStatus;
  form.show();
  return QApplication::exec();
}

int Run(Dialogs& dialogs, Launcher& launcher) {
  BuiltVersion version;
  LocaleDates dates;
  return Run(dialogs, launcher, version, dates);
}

}  // namespace zelkarin
