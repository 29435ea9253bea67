// The Qt window's services, and the one file of window/qt/ that knows which
// system it runs on: the termination signals have a Windows and a POSIX form
// here (the commands' host forms are in window/Texts.cpp).
#include "window/qt/Services.h"

#include "ZelkarinVersion.h"
#include "window/qt/QtTexts.h"
#include "window/qt/TerminationSignals.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <iterator>
#endif

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <limits>

namespace zelkarin {
namespace {

constexpr int kInputBoxMinWidth = 420;  // pixels

}  // namespace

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

VersionInfo BuiltVersion::Read() { return {version::kProductName, version::kFileDescription}; }

std::string LocaleDates::DateText(platform::DateTime value) {
  return ToStd(zelkarin::DateText(value));
}

// Termination signals. On Windows a session's end and a close request reach
// the window as messages that Qt turns into close events itself, so there
// is nothing to install.
#ifdef _WIN32
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::Arrived() {}
#else
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes one byte into a socket pair; the window's event
// loop reads it (the self-pipe pattern), since a handler may call nothing
// of Qt's.
int wakeFds[2] = {-1, -1};
struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])];

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Non-blocking: when the socket is full a wake-up is pending anyway.
  [[maybe_unused]] ssize_t n = ::write(wakeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (wakeFds[0] >= 0) return;  // another object holds the handlers
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
    wakeFds[0] = wakeFds[1] = -1;
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
  notifier_ = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Arrived);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  delete notifier_;
  ::close(wakeFds[0]);
  ::close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}

void TerminationSignals::Arrived() {
  char bytes[64];
  while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
  }
  QApplication::closeAllWindows();
}
#endif

}  // namespace zelkarin
