// The program as it is installed: its folder found through the link that
// starts it, and a clean end on the termination signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "testsupport/TempFolder.h"
#include "window/qt/Program.h"
#include "window/qt/TerminationSignals.h"
#include "window/qt/tests/Scripted.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The probe's "name<TAB>value" lines, run as `command`.
std::map<std::string, std::string> ProbeReport(const std::string& command) {
  std::map<std::string, std::string> report;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return report;
  char line[4096];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (auto tab = text.find('\t'); tab != std::string::npos)
      report[text.substr(0, tab)] = text.substr(tab + 1);
  }
  report["status"] = std::to_string(::pclose(out));
  return report;
}

// The layout of the package: the program and README.cmd in usr/lib/zelkarin,
// started through the relative link usr/bin/zelkarin. Through the link, and
// through a second link to that link, the window's folder is the real one
// that holds README.cmd, never the folder of a link.
TEST(InstalledProgram, TheProgramsFolderIsFoundThroughTheLinksThatStartIt) {
  zk_test::TempFolder root("zk-installed");
  ASSERT_TRUE(root.Made());
  const fs::path lib = fs::path(root.Path()) / "usr/lib/zelkarin";
  const fs::path bin = fs::path(root.Path()) / "usr/bin";
  fs::create_directories(lib);
  fs::create_directories(bin);
  fs::copy_file(ZK_FOLDER_PROBE, lib / "zelkarin");
  std::ofstream(lib / "README.cmd") << "readme\r\n";
  fs::create_symlink("../lib/zelkarin/zelkarin", bin / "zelkarin");
  fs::create_symlink(bin / "zelkarin", fs::path(root.Path()) / "desktop-link");
  const std::string real = fs::canonical(lib).string();

  for (const fs::path& start : {bin / "zelkarin", fs::path(root.Path()) / "desktop-link"}) {
    SCOPED_TRACE(start.string());
    auto report = ProbeReport("QT_QPA_PLATFORM=offscreen '" + start.string() + "' 2>&1");
    EXPECT_EQ(report["status"], "0");
    EXPECT_EQ(report["AppPath"], real);
    EXPECT_EQ(report["FirstFile"], real + "/README.cmd");
    EXPECT_EQ(report["ReadFileDefault"], real + "/README.cmd");
  }
}

// The signal mask of the handled signals ("SigCgt") of process `pid`.
unsigned long long CaughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

bool Catches(pid_t pid, int sig) { return (CaughtSignals(pid) >> (sig - 1)) & 1; }

// Each termination signal, sent to the real program once it handles it,
// ends the program through its window's close: exit status 0, in time.
TEST(InstalledProgram, EachTerminationSignalEndsTheProgramCleanly) {
  const std::string program = std::string(ZK_PROGRAM_DIR) + "/zelkarin";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!Catches(pid, sig) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Catches(pid, sig)) << "the program never handled the signal";
    ::kill(pid, sig);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    if (done == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

using TerminationSignalsTest = zk_test::WindowTest;

// In a running window, each signal closes the window as its close box does.
TEST_F(TerminationSignalsTest, EachSignalClosesTheWindow) {
  zelkarin::TerminationSignals handlers;
  ASSERT_TRUE(handlers.Installed());
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    form->show();
    ASSERT_TRUE(form->isVisible());
    ASSERT_EQ(::raise(sig), 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (form->isVisible() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(form->isVisible());
  }
}

// The program with Qt's real dialogs: a signal that arrives while a command
// waits in its modal input dialog closes the dialog and the window, and the
// program's event loop returns with status 0.
TEST(TerminationSignalsInTheProgram, ASignalDuringAModalDialogEndsTheProgram) {
  ::alarm(30);  // a program that never ends fails here instead of hanging
  zelkarin::QtDialogs dialogs;
  zk_test::RecordingLauncher launcher;
  zelkarin::TerminationSignals handlers;
  ASSERT_TRUE(handlers.Installed());
  bool dialogShown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<frmZelkarin*>(w))
        if (auto* item = form->findChild<QAction*>("mnupFileSystemObject_GetFile")) {
          QTimer::singleShot(100, [&] {
            dialogShown = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()) != nullptr;
            ::raise(SIGTERM);
          });
          item->trigger();  // returns once the dialog is gone
        }
  });
  EXPECT_EQ(zelkarin::Run(dialogs, launcher), 0);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  modZelkarin::goFS.reset();
  platform::SetEventPump(nullptr);
  ::alarm(0);
}

// The program in the middle of a Read File that would never end: SIGTERM
// closes the window at the read's next pass of the event loop, the read
// stops, and the program's event loop returns with status 0.
TEST(TerminationSignalsInTheProgram, ASignalDuringReadFileEndsTheReadAndTheProgram) {
  ::alarm(30);  // a program that never ends fails here instead of hanging
  zk_test::ScriptedDialogs dialogs;
  dialogs.otherwise = zk_test::Answer::Type("/endless");
  zk_test::RecordingLauncher launcher;
  zelkarin::TerminationSignals handlers;
  ASSERT_TRUE(handlers.Installed());
  std::shared_ptr<zk_test::ScriptedStream> stream;
  int linesAtSignal = -1;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<frmZelkarin*>(w)) {
        auto fake = zk_test::UseFake();
        stream = fake->AddStream("/endless");
        stream->endless = true;
        // Signalled from the running read, once it has read some lines.
        QTimer::singleShot(50, [&] {
          linesAtSignal = static_cast<int>(stream->next);
          ::raise(SIGTERM);
        });
        form->findChild<QAction*>("mnupTextStream_ReadFile")->trigger();
      }
  });
  EXPECT_EQ(zelkarin::Run(dialogs, launcher), 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_GT(linesAtSignal, 0) << "the signal came during the read";
  EXPECT_EQ(stream->closes, 1);
  EXPECT_TRUE(dialogs.messages.empty());
  modZelkarin::goFS.reset();
  platform::SetEventPump(nullptr);
  ::alarm(0);
}

extern "C" void CountingHandler(int) {}

// The handlers go when the object goes: what was installed before is back,
// and a second object while the first lives installs nothing.
TEST(TerminationSignals, PutsThePreviousActionsBackAndHoldsTheHandlersOnce) {
  struct sigaction mine {};
  mine.sa_handler = CountingHandler;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &mine, &before), 0);
  {
    zelkarin::TerminationSignals first;
    EXPECT_TRUE(first.Installed());
    zelkarin::TerminationSignals second;
    EXPECT_FALSE(second.Installed());
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_NE(now.sa_handler, CountingHandler);
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, CountingHandler);
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
