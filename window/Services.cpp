#include "window/Services.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>

namespace zelkarin {

QString CommandLine(const QString& program, const QStringList& arguments) {
  QString line = program;
  for (const QString& a : arguments) line += QLatin1Char(' ') + a;
  return line;
}

QString QtDialogs::InputBox(QWidget* parent, const QString& prompt, const QString& title,
                            const QString& defaultText) {
  bool ok = false;
  QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
  return ok ? text : QString();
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
