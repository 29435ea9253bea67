/*
 * Ties the module to the window; a failed Load returns before show(), so the event loop never
 * starts.
 */
#include "window/Program.h"

#include <QApplication>

#include "window/frmZelkarin.h"
#include "window/modZelkarin.h"

namespace zelkarin {

int Run(Dialogs& dialogs, Launcher& launcher) {
  modZelkarin::InstallEventPump();
  frmZelkarin form(dialogs, launcher);
  if (!form.Form_Load()) return kLoadFailedStatus;
  form.show();
  return QApplication::exec();
}

}  // namespace zelkarin
