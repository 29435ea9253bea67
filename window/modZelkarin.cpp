#include "window/modZelkarin.h"

#include <QApplication>

#include "platform/Host.h"
#include "window/frmZelkarin.h"

namespace modZelkarin {

std::unique_ptr<pFileSystemObject> goFS;

void InstallEventPump() {
  platform::SetEventPump([] { QCoreApplication::processEvents(); });
}

int Run(zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher) {
  InstallEventPump();
  frmZelkarin form(dialogs, launcher);
  if (!form.Form_Load()) return kLoadFailedStatus;
  form.show();
  return QApplication::exec();
}

}  // namespace modZelkarin
