#include "window/win32/Program.h"

#include "platform/host/EventPump.h"
#include "window/Commands.h"
#include "window/modZelkarin.h"

namespace zelkarin::win32 {

int Run(HINSTANCE instance, int showCommand) {
  frmZelkarin form(instance, modZelkarin::goFS, SystemServices());
  if (!form.Handle()) return kLoadFailedStatus;
  form.InstallEventPump();
  if (!form.Form_Load()) return kLoadFailedStatus;
  form.Show(showCommand);
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return kLoadFailedStatus;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace zelkarin::win32
