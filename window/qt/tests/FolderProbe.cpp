// zk_window_folder_probe: a window over the native component, loaded as the
// program loads it, that prints on stdout where the window looks for the
// program's folder, one "name<TAB>value" line each:
//   AppPath          the folder the window's commands start from
//   FirstFile        the first file of that folder (GetFile's default)
//   ReadFileDefault  the file Read File offers
// Tests copy it into a layout like the package's and start it through a link.
#include <QAction>
#include <QApplication>
#include <iostream>

#include "platform/host/AppInfo.h"
#include "window/modZelkarin.h"
#include "window/qt/Services.h"
#include "window/qt/frmZelkarin.h"

namespace {

// Answers every dialog with Cancel and keeps the last default offered.
class CancellingDialogs final : public zelkarin::Dialogs {
 public:
  QString lastDefault;
  QString InputBox(QWidget*, const QString&, const QString&, const QString& defaultText) override {
    lastDefault = defaultText;
    return {};
  }
  void MsgBox(QWidget*, const QString&, zelkarin::MsgIcon, const QString&) override {}
};

class NoLauncher final : public zelkarin::Launcher {
 public:
  bool Start(const QString&, const QStringList&) override { return false; }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  CancellingDialogs dialogs;
  NoLauncher launcher;
  int status = 0;
  {
    frmZelkarin form(dialogs, launcher);
    if (!form.Form_Load()) return 1;
    std::cout << "AppPath\t" << platform::AppPath() << "\n";
    std::cout << "FirstFile\t" << form.GetCurrDirFristFile().toStdString() << "\n";
    auto* readFile = form.findChild<QAction*>(QStringLiteral("mnupTextStream_ReadFile"));
    if (readFile == nullptr) {
      status = 1;
    } else {
      readFile->trigger();
      std::cout << "ReadFileDefault\t" << dialogs.lastDefault.toStdString() << "\n";
    }
  }
  modZelkarin::goFS.reset();
  return status;
}
