// zelkarin: the demonstration program of the pFileSystemObject library.
#include <QApplication>

#include "platform/AppInfo.h"
#include "window/Services.h"
#include "window/modZelkarin.h"

int main(int argc, char* argv[]) {
  platform::SetAppTitle("Zelkarin");
  QApplication app(argc, argv);
  zelkarin::QtDialogs dialogs;
  zelkarin::QtLauncher launcher;
  return modZelkarin::Run(dialogs, launcher);
}
