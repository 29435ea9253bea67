// The commands through the real QInputDialog and QMessageBox.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <fstream>
#include <functional>

#include "window/tests/Scripted.h"

namespace {

// Acts on the next modal dialog of type D as soon as it is up; a dialog
// that never comes fails the test after a bounded wait.
template <class D>
void WhenModal(std::function<void(D*)> act) {
  // Qt timers fire from whichever event loop is running, so one started here also ticks inside the
  // nested loop of a modal dialog. That is why WhenModal has to be called before the command that
  // blocks on the dialog. The timer has no parent, and each way out of the lambda frees it.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // The count lives on the heap because the lambda outlives this call and its by-value captures
  // are const.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so that one waiter acts at most once even if act lets events
      // through.
      timer->stop();
      timer->deleteLater();
      act(d);
    } else if (++*tries > 1000) {
      // With a tick every 10 ms, the 1001st miss comes after roughly ten seconds.
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no " << D::staticMetaObject.className() << " came up";
      // Closing a modal widget of another type lets the blocked command return, so the test ends
      // instead of hanging.
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    }
  });
  timer->start();
}

// Values are copied out while the dialog is up, because the checks run after the command has
// returned.
struct Seen {
  QString label, title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

class EndToEnd : public zk_test::DiskWindowTest {
 protected:
  void SetUp() override {
    DiskWindowTest::SetUp();
    real = std::make_unique<frmZelkarin>(qtDialogs, launcher);
    ASSERT_TRUE(real->Form_Load());
    real->show();
  }
  void TearDown() override {
    // Reverse of SetUp: the window goes before the base fixture is taken down.
    real.reset();
    DiskWindowTest::TearDown();
  }
  // The item must be the object name of a QAction beneath the window, since findChild gives null
  // for any other name.
  void Trigger(const char* item) { real->findChild<QAction*>(item)->trigger(); }

  zelkarin::QtDialogs qtDialogs;
  std::unique_ptr<frmZelkarin> real;
};

TEST_F(EndToEnd, TheInputDialogAsksAndTheBoxShowsTheAnswer) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command looks for it.
  std::ofstream(dir / "here.txt") << "x";
  Seen seen;
  WhenModal<QInputDialog>([&](QInputDialog* d) {
    seen.label = d->labelText();
    seen.title = d->windowTitle();
    seen.text = d->textValue();
    d->setTextValue(PathOf("here.txt"));
    d->accept();
  });
  Trigger("mnupFileSystemObject_FileExists");
  EXPECT_EQ(seen.label, "输入文件路径");
  EXPECT_EQ(seen.title, "FileExists");
  EXPECT_EQ(seen.text, real->GetCurrDirFristFile());
  EXPECT_EQ(real->Text(), "FileExists:\tTrue\r\n");
}

TEST_F(EndToEnd, CancelGivesTheEmptyPathAndTheMessageBoxTellsIt) {
  Seen box;
  WhenModal<QInputDialog>([&](QInputDialog* d) {
    // The second waiter is armed before reject, because the message box comes up only once the
    // input dialog has gone.
    WhenModal<QMessageBox>([&](QMessageBox* m) {
      box = {{}, m->windowTitle(), m->text(), m->icon(), m->standardButtons()};
      m->button(QMessageBox::Ok)->click();
    });
    d->reject();
  });
  Trigger("mnupFileSystemObject_GetFile");
  EXPECT_EQ(box.text, "oFile.IsObjReady = False");
  EXPECT_EQ(box.title, "GetFile");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(real->Text(), "");
  EXPECT_TRUE(real->isVisible());
}

}  // namespace
