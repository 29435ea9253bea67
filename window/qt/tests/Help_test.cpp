// The help items: the addresses they open, and how the opener is launched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "ZelkarinSettings.h"
#include "window/qt/tests/Scripted.h"

namespace {

namespace fs = std::filesystem;

// Checks that the help items pass the right web address to xdg-open and that a failed launch does
// not disturb the window. The Help tests record the command lines without starting anything. The
// HelpLaunch tests use the real launcher and steer it through PATH, either to a script that writes
// down its arguments or to a folder without programs.
const QString kHost = QString::fromUtf8(zelkarin::settings::kWebHost);

class Help : public zk_test::WindowTest {};

TEST_F(Help, EachItemOpensItsAddressOnTheWebHost) {
  EXPECT_EQ(frmZelkarin::DocumentationAddress(), kHost + "/oss/Zelkarin/");
  EXPECT_EQ(frmZelkarin::HomeAddress(), kHost);
  Click("mnuHelp_OnlineDoc");
  Click("mnuHelp_Qex");
  Click("mnuHelp_Qex");  // every choice launches again
  // The full list proves one launch for each click, in the order of the clicks.
  EXPECT_EQ(launcher.commandLines,
            (std::vector<QString>{"xdg-open " + kHost + "/oss/Zelkarin/", "xdg-open " + kHost,
                                  "xdg-open " + kHost}));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.inputs.empty());
}

TEST_F(Help, ALaunchThatFailsChangesNothing) {
  launcher.succeed = false;
  Type("typed");
  Click("mnuHelp_OnlineDoc");
  // One attempt was made: the failure is neither retried nor told.
  EXPECT_EQ(launcher.commandLines.size(), 1u);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(form->Text(), "typed");
}

// The real launcher, with a stand-in opener first on PATH.
class HelpLaunch : public ::testing::Test {
 protected:
  // The test name and process id keep runs side by side apart, and remove_all clears what an
  // earlier run may have left under the same name.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zk_window_help_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    savedPath = qgetenv("PATH");
  }
  // PATH belongs to the whole process, so it is put back for later tests.
  void TearDown() override {
    qputenv("PATH", savedPath);
    form.reset();
    modZelkarin::goFS.reset();
    fs::remove_all(dir);
  }
  // Not part of SetUp, so that a test can change PATH before the window exists.
  void MakeForm() {
    form = std::make_unique<frmZelkarin>(dialogs, launcher);
    ASSERT_TRUE(form->Form_Load());
  }

  fs::path dir;
  QByteArray savedPath;
  zk_test::ScriptedDialogs dialogs{zk_test::FailUnexpectedInput};
  zelkarin::QtLauncher launcher;
  // Declared after the dialogs and the launcher it is built on, so it is destroyed before them.
  std::unique_ptr<frmZelkarin> form;
};

TEST_F(HelpLaunch, StartsTheOpenerWithTheAddressAsItsOneArgument) {
  const fs::path bin = dir / "bin";
  const fs::path record = dir / "args";
  fs::create_directories(bin);
  {
    std::ofstream script(bin / "xdg-open");
    // One line per argument; renamed into place so a reader never sees half.
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".tmp'\n"
           << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  // A file written by a stream is not executable, and the search on PATH would pass it over.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The old PATH stays behind the new folder because the script needs mv.
  qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + savedPath);
  MakeForm();

  form->findChild<QAction*>("mnuHelp_OnlineDoc")->trigger();
  // The launch does not wait; wait here, a bounded while, for the record.
  for (int i = 0; i < 200 && !fs::exists(record); ++i) QTest::qWait(50);
  ASSERT_TRUE(fs::exists(record)) << "the stand-in opener never ran";
  std::ifstream in(record);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The script writes a line per argument, so a single line means a single argument.
  EXPECT_EQ(all, (kHost + "/oss/Zelkarin/\n").toStdString());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HelpLaunch, AnOpenerThatIsNotThereIsIgnored) {
  qputenv("PATH", QByteArray::fromStdString(dir.string()));  // holds no program
  MakeForm();
  form->findChild<QAction*>("mnuHelp_Qex")->trigger();
  EXPECT_TRUE(dialogs.messages.empty());
  // The program goes on.
  dialogs.answers.push_back(zk_test::Answer::Cancelled());
  // Replaces the goFS that loading the window made; the cancelled dialog then gives the empty path
  // and the answer False.
  zk_test::UseFake();
  form->findChild<QAction*>("mnupFileSystemObject_FileExists")->trigger();
  EXPECT_EQ(form->Text(), "FileExists:\tFalse\r\n");
}

}  // namespace
