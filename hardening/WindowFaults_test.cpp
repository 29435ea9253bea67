// Every file-system command of the window, with a fault at each call
// position of the component in turn (a Failure, std::bad_alloc or
// std::runtime_error, in place of the call or after it): no exception leaves
// the menu item, the user is told (a critical message box, or the command's
// output in the text box), and the window goes on working afterwards.
// The program's QApplication comes from window/qt/tests/QtEnvironment.cpp.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "platform/host/AppInfo.h"
#include "platform/host/CurrentDirectory.h"
#include "testsupport/FaultInjection.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/ScriptedDialogs.h"
#include "window/modZelkarin.h"
#include "window/qt/Services.h"
#include "window/qt/frmZelkarin.h"

namespace zk_test {
namespace {

struct Command {
  const char* item;
  const char* answer;  // the path the user types
};

const Command kCommands[] = {
    {"mnupFileSystemObject_GetFile", "/work/a.txt"},
    {"mnupFileSystemObject_GetFolder", "/work/sub"},
    {"mnupFileSystemObject_FileExists", "/work/a.txt"},
    {"mnupFileSystemObject_FolderExists", "/work/sub"},
    {"mnupFileSystemObject_CreateFolder", "/work/new/deeper"},
    {"mnupTextStream_ReadFile", "/work/a.txt"},
    {"mnupTextStream_WriteFile", "/work/w.txt"},
};

class WindowFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<frmZelkarin>(dialogs_, launcher_);
    ASSERT_TRUE(form_->Form_Load());
    oldCwd_ = platform::SetCurrentDirectoryHook(CountedCurrentDirectory(plan_, "/work"));
  }
  void TearDown() override {
    form_.reset();
    modZelkarin::goFS.reset();
    platform::SetCurrentDirectoryHook(std::move(oldCwd_));
  }

  // goFS over a new tree behind the plan: /work with a file and a folder,
  // and the program's folder with a file, for the commands' defaults.
  void Fresh() {
    plan_->Disarm();
    auto mem = std::make_shared<MemoryFileSystem>("/work");
    MemoryTree& t = mem->Tree();
    t.folders.insert({"/work", "/work/sub"});
    t.files["/work/a.txt"] = "alpha\r\n\r\ngamma";
    const std::string app = platform::AppPath();
    for (size_t cut = app.find('/', 1); cut != std::string::npos; cut = app.find('/', cut + 1))
      t.folders.insert(app.substr(0, cut));
    t.folders.insert(app);
    t.files[app + "/README.cmd"] = "readme\r\n";
    modZelkarin::goFS = std::make_unique<pFileSystemObject>(InjectFaults(mem, plan_));
    Box()->setPlainText("");
    dialogs_.messages.clear();
    dialogs_.answers.clear();
  }
  QPlainTextEdit* Box() const { return form_->findChild<QPlainTextEdit*>("txtMain"); }
  QAction* Item(const char* name) const {
    return form_->findChild<QAction*>(QString::fromLatin1(name));
  }
  // Clicks the item; true when nothing escaped it.
  bool Click(const Command& c) {
    dialogs_.answers.push_back(Answer::Type(QString::fromUtf8(c.answer)));
    try {
      Item(c.item)->trigger();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::shared_ptr<FaultPlan> plan_ = std::make_shared<FaultPlan>();
  ScriptedDialogs dialogs_;  // an input dialog beyond the answer is cancelled
  RecordingLauncher launcher_;
  std::unique_ptr<frmZelkarin> form_;
  platform::CurrentDirectoryHook oldCwd_;
};

// The texts a message may hold after `fault`: a wrapper that is not ready,
// the facade's LastErr, a stream's bare description, or a failure that
// reached the item ("Error <number>: <description>").
bool KnownMessage(const QString& text, Fault fault) {
  const QString description = QString::fromStdString(DescriptionOf(fault));
  const QString number = fault == Fault::Failure ? "53" : fault == Fault::BadAlloc ? "7" : "51";
  return text == "oFile.IsObjReady = False" || text == "oFolder.IsObjReady = False" ||
         text.startsWith("pFileSystemObject.") || text == description ||
         text == "Error " + number + ": " + description;
}

TEST_F(WindowFaults, EveryCommandSurvivesAFaultAtEachCallAndTellsTheUser) {
  int scenarios = 0;
  for (const Command& c : kCommands) {
    const QString caption = Item(c.item)->text();
    for (Fault fault : kAllFaults) {
      for (When when : {When::Before, When::After}) {
        for (std::size_t n = 1;; ++n) {
          ASSERT_LT(n, 100u) << c.item << ": the command does not end";
          Fresh();
          plan_->Arm(n, fault, when);
          const bool nothingEscaped = Click(c);
          plan_->Disarm();
          const std::string context = std::string(c.item) + " with " + NameOf(fault) +
                                      (when == When::Before ? " in place of" : " after") +
                                      " call " + std::to_string(n) + " (" +
                                      (plan_->Fired() ? plan_->FiredMember() : "none") + ")";
          ASSERT_TRUE(nothingEscaped) << context;
          EXPECT_FALSE(form_->IsClosing()) << context;
          const bool told = !dialogs_.messages.empty() || !Box()->toPlainText().isEmpty();
          EXPECT_TRUE(told) << context << ": neither a message nor output";
          for (const MsgCall& m : dialogs_.messages) {
            EXPECT_EQ(m.icon, zelkarin::MsgIcon::Critical) << context;
            EXPECT_EQ(m.title, caption) << context;
            EXPECT_TRUE(KnownMessage(m.text, fault)) << context << ": " << m.text.toStdString();
          }
          if (!plan_->Fired()) break;
          ++scenarios;
        }
      }
    }
  }
  std::cout << "[ figures  ] " << scenarios << " faults under window commands survived\n";
}

TEST_F(WindowFaults, TheWindowWorksAsBeforeOnceTheFaultsStop) {
  for (const Command& c : kCommands) {
    Fresh();
    plan_->Arm(1, Fault::RuntimeError);
    ASSERT_TRUE(Click(c)) << c.item;
    Fresh();
    ASSERT_TRUE(Click(c)) << c.item;
    EXPECT_TRUE(dialogs_.messages.empty())
        << c.item << ": " << dialogs_.messages[0].text.toStdString();
    EXPECT_FALSE(Box()->toPlainText().isEmpty()) << c.item;
  }
}

}  // namespace
}  // namespace zk_test
