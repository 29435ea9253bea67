// zelkarin: the demonstration program of the pFileSystemObject library.
#include <QApplication>
#include <QIcon>

#include "ZelkarinSettings.h"
#include "platform/host/AppInfo.h"
#include "window/qt/Program.h"
#include "window/qt/Services.h"
#include "window/qt/TerminationSignals.h"

int main(int argc, char* argv[]) {
  platform::SetAppTitle("Zelkarin");
  QApplication app(argc, argv);
  // The desktop matches the window to its desktop entry and icon by this id.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(zelkarin::settings::kAppId));
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(zelkarin::settings::kAppId)));
  zelkarin::TerminationSignals termination;
  zelkarin::QtDialogs dialogs;
  zelkarin::QtLauncher launcher;
  zelkarin::BuiltVersion version;
  zelkarin::LocaleDates dates;
  return zelkarin::Run(dialogs, launcher, version, dates);
}
