// The commands through the real QInputDialog and QMessageBox.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "platform/host/AppInfo.h"
#include "window/qt/tests/Scripted.h"

namespace {

// Acts on the next modal dialog of type D as soon as it is up; a dialog
// that never comes fails the test after a bounded wait.
template <class D>
void WhenModal(std::function<void(D*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(d);
    } else if (++*tries > 1000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no " << D::staticMetaObject.className() << " came up";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    }
  });
  timer->start();
}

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
    real.reset();
    DiskWindowTest::TearDown();
  }
  void Trigger(const char* item) { real->findChild<QAction*>(item)->trigger(); }

  zelkarin::QtDialogs qtDialogs;
  std::unique_ptr<frmZelkarin> real;
};

TEST_F(EndToEnd, TheInputDialogAsksAndTheBoxShowsTheAnswer) {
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

// --- Long texts in the input dialog ----------------------------------------

// A path may be far longer than a line edit's usual limit (32,767): the
// dialog takes a long default and a long pasted text whole, and the command
// gets every character of it.
TEST_F(EndToEnd, TheInputDialogKeepsEveryCharacterOfALongDefaultAndOfAPaste) {
  const QString longDefault = "/app/" + QString(100000, 'd');
  const QString pasted = "/w/" + QString(100000, 'p');
  auto fake = zk_test::UseFake();
  fake->AddFolder(platform::AppPath(), "app")->files = {
      fake->AddFile(longDefault.toStdString(), "d")};

  qsizetype offered = 0;
  WhenModal<QInputDialog>([&](QInputDialog* d) {
    offered = d->textValue().size();
    d->accept();
  });
  Trigger("mnupFileSystemObject_FileExists");
  EXPECT_EQ(offered, longDefault.size());
  ASSERT_FALSE(fake->Asked().empty());
  EXPECT_EQ(fake->Asked().back(), longDefault.toStdString());
  EXPECT_EQ(real->Text(), "FileExists:\tTrue\r\n");

  QApplication::clipboard()->setText(pasted);
  ASSERT_EQ(QApplication::clipboard()->text(), pasted);
  WhenModal<QInputDialog>([&](QInputDialog* d) {
    auto* edit = d->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keySequence(edit, QKeySequence::Paste);
    d->accept();
  });
  Trigger("mnupFileSystemObject_FileExists");
  ASSERT_FALSE(fake->Asked().empty());
  EXPECT_EQ(fake->Asked().back().size(), static_cast<size_t>(pasted.size()));
  EXPECT_EQ(fake->Asked().back(), pasted.toStdString());
}

// --- Keyboard focus after dialogs ------------------------------------------

// The window shown and active, with the keyboard focus in its text box.
class EndToEndFocus : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    QApplication::setActiveWindow(real.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(real.get()));
    Box()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Box());
  }
  QPlainTextEdit* Box() const { return real->findChild<QPlainTextEdit*>("txtMain"); }
  // Where the keyboard goes now: the active window and its focus widget.
  // The window system may activate a window later than asked, so this
  // lets events run for a bounded while first.
  void ExpectFocusInTheBox(const char* when) const {
    SCOPED_TRACE(when);
    (void)QTest::qWaitFor(
        [this] {
          return QApplication::activeWindow() == real.get() && QApplication::focusWidget() == Box();
        },
        2000);
    EXPECT_EQ(QApplication::activeWindow(), real.get());
    EXPECT_EQ(QApplication::focusWidget(), Box())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no focus widget");
  }
};

TEST_F(EndToEndFocus, EveryDialogAndMessageBoxGivesTheFocusBackToTheBox) {
  auto fake = zk_test::UseFake();
  WhenModal<QInputDialog>([](QInputDialog* d) { d->accept(); });
  Trigger("mnupFileSystemObject_FolderExists");
  ExpectFocusInTheBox("after an input dialog");

  WhenModal<QInputDialog>([](QInputDialog* d) {
    WhenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Ok)->click(); });
    d->reject();
  });
  Trigger("mnupFileSystemObject_GetFile");
  ASSERT_EQ(real->Text(), "FolderExists:\tFalse\r\n");  // the message box came instead
  ExpectFocusInTheBox("after a message box");
}

// Read File yields after each line; a command run in between shows its own
// dialog and message box over the window. After each, the keyboard is the
// text box's again while the read goes on.
TEST_F(EndToEndFocus, DialogsShownWhileReadFileYieldsGiveTheFocusBack) {
  auto fake = zk_test::UseFake();
  auto stream = fake->AddStream("/endless");
  stream->endless = true;
  int passes = 0;
  bool nestedRan = false;
  platform::SetEventPump([&] {
    ++passes;
    QCoreApplication::processEvents();
    if (passes == 2) {
      WhenModal<QInputDialog>([](QInputDialog* d) { d->accept(); });
      Trigger("mnupFileSystemObject_FolderExists");
      ExpectFocusInTheBox("after an input dialog nested in the read");
      WhenModal<QInputDialog>([](QInputDialog* d) {
        WhenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Ok)->click(); });
        d->reject();
      });
      Trigger("mnupFileSystemObject_GetFolder");
      ExpectFocusInTheBox("after a message box nested in the read");
      nestedRan = true;
    }
    if (passes == 5) real->close();
    if (passes > 1000) platform::Raise(platform::err::kProgram, "runaway read");
  });
  WhenModal<QInputDialog>([](QInputDialog* d) {
    d->setTextValue("/endless");
    d->accept();
  });
  Trigger("mnupTextStream_ReadFile");
  EXPECT_TRUE(nestedRan);
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(stream->closes, 1);
}

}  // namespace
