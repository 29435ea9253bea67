#include "window/Services.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <limits>

namespace zelkarin {
namespace {

constexpr int kInputBoxMinWidth = 420;  // pixels

}  // namespace

#ifdef _WIN32
QString OpenerProgram() { return QStringLiteral("explorer"); }
QString CreateFolderDefault() { return QStringLiteral("c:\\temp\\a\\b\\c"); }
QString WriteFileDefault() { return QStringLiteral("c:\\temp\\TestTarvisk.txt"); }
#else
QString OpenerProgram() { return QStringLiteral("xdg-open"); }
QString CreateFolderDefault() { return QStringLiteral("/tmp/a/b/c"); }
QString WriteFileDefault() { return QStringLiteral("/tmp/TestTarvisk.txt"); }
#endif

QString CommandLine(const QString& program, const QStringList& arguments) {
  QString line = program;
  for (const QString& a : arguments) line += QLatin1Char(' ') + a;
  return line;
}

QString QtDialogs::InputBox(QWidget* parent, const QString& prompt, const QString& title,
                            const QString& defaultText) {
  QInputDialog dialog(parent);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    // Wide enough for a path of some length (the dialog sizes itself to it).
    edit->setMinimumWidth(kInputBoxMinWidth);
    // No limit below what a path can be: the line edit's own limit (32,767)
    // would cut a longer default or paste without a word, and the command
    // would go on with another, shorter path. Set before the default, which
    // the limit would cut too.
    edit->setMaxLength(std::numeric_limits<int>::max());
  }
  dialog.setTextValue(defaultText);
  return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtDialogs::MsgBox(QWidget* parent, const QString& text, MsgIcon icon, const QString& title) {
  QMessageBox box(icon == MsgIcon::Critical ? QMessageBox::Critical : QMessageBox::Information,
                  title, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtLauncher::Start(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace zelkarin
