/// \file
/// Fixtures of the window's tests: a loaded window over the scripted dialogs
/// and recording launcher of testsupport/ScriptedDialogs.h, over the
/// recording component or over real files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "platform/host/EventPump.h"
#include "testsupport/RecordingFileSystem.h"
#include "testsupport/ScriptedDialogs.h"
#include "window/modZelkarin.h"
#include "window/qt/Services.h"
#include "window/qt/frmZelkarin.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zk_test {

/// For the scripted dialogs of a test: an input dialog nobody expected fails
/// the test.
inline void FailUnexpectedInput(const QString& prompt) {
  ADD_FAILURE() << "an input dialog nobody expected: " << prompt.toStdString();
}

/// Puts goFS over a scripted component in POSIX syntax (after Load made the
/// real one); it refuses every CreateFolder.
inline std::shared_ptr<zk_test::RecordingFileSystem> UseFake() {
  auto fake = std::make_shared<zk_test::RecordingFileSystem>(platform::PathSyntax::Posix);
  fake->createFailure = platform::Failure(platform::err::kPermissionDenied);
  modZelkarin::goFS = std::make_unique<pFileSystemObject>(fake);
  return fake;
}

/// A loaded window over scripted services. Each test leaves the event pump
/// and goFS as it found them (none).
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<frmZelkarin>(dialogs, launcher);
    ASSERT_TRUE(form->Form_Load());
  }
  void TearDown() override {
    form.reset();
    platform::SetEventPump(nullptr);
    modZelkarin::goFS.reset();
  }

  QAction* Item(const char* name) const {
    auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  void Click(const char* name) const {
    if (QAction* a = Item(name)) a->trigger();
  }
  std::shared_ptr<zk_test::RecordingFileSystem> UseFake() { return zk_test::UseFake(); }
  QPlainTextEdit* Box() const { return form->findChild<QPlainTextEdit*>("txtMain"); }
  /// Puts text into the box as the user would have typed it.
  void Type(const QString& text) const { Box()->setPlainText(text); }
  /// Runs a command with the given answer to its dialog.
  void Run(const char* item, Answer answer) {
    dialogs.answers.push_back(std::move(answer));
    Click(item);
    EXPECT_TRUE(dialogs.answers.empty()) << item << " did not ask";
  }

  ScriptedDialogs dialogs{FailUnexpectedInput};
  RecordingLauncher launcher;
  std::unique_ptr<frmZelkarin> form;
};

/// A loaded window over the native component, with a fresh folder of its own.
class DiskWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("zk_window_") + info->test_suite_name() + "_" + info->name() + "_" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    WindowTest::TearDown();
  }
  /// A path in the folder, as the user types it.
  QString PathOf(const std::string& name) const {
    return QString::fromStdString((dir / name).string());
  }
  std::filesystem::path dir;
};

}  // namespace zk_test
