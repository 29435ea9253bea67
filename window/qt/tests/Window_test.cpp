// The window's structure, Load, the resize rule, the event pump and the end
// of the program.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/host/AppInfo.h"
#include "platform/registry/ObjectFactory.h"
#include "window/Layout.h"
#include "window/qt/Program.h"
#include "window/qt/tests/Scripted.h"

namespace {

using zelkarin::MsgIcon;
using zelkarin::Placement;
using zk_test::MsgCall;

// The empty subclass just gives these tests their suite name; the form, `Box()` and `Type()` come
// from the base fixture.
class Window : public zk_test::WindowTest {};

// Names are compared as Latin-1 and captions as UTF-8, because the captions hold Chinese text.
// Each pair in `items` is the object name first, then the caption.
struct ExpectedMenu {
  const char* name;
  const char* caption;
  std::vector<std::pair<const char*, const char*>> items;
};

TEST_F(Window, MenuBarHoldsTheMenusAndItemsInOrder) {
  const std::vector<ExpectedMenu> expected = {
      {"mnuFile", "文件", {{"mnuFile_Exit", "退出"}}},
      {"mnupFileSystemObject",
       "pFileSystemObject",
       {{"mnupFileSystemObject_GetFile", "GetFile"},
        {"mnupFileSystemObject_GetFolder", "GetFolder"},
        {"mnupFileSystemObject_FileExists", "FileExists"},
        {"mnupFileSystemObject_FolderExists", "FolderExists"},
        {"mnupFileSystemObject_CreateFolder", "CreateFolder"}}},
      {"mnupTextStream",
       "pTextStream",
       {{"mnupTextStream_ReadFile", "Read File"}, {"mnupTextStream_WriteFile", "Write File"}}},
      {"mnuHelp", "帮助", {{"mnuHelp_OnlineDoc", "在线文档"}, {"mnuHelp_Qex", "Lumo工作室"}}},
  };
  const QList<QAction*> bar = form->menuBar()->actions();
  // The size must match before the loop, which indexes `bar` by the positions of `expected`; a
  // missing menu would otherwise be read past the end. Comparing by position also fails a menu
  // that is out of order.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(expected.size()));
  for (size_t m = 0; m < expected.size(); ++m) {
    SCOPED_TRACE(expected[m].name);
    QMenu* menu = bar[static_cast<qsizetype>(m)]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QString::fromLatin1(expected[m].name));
    EXPECT_EQ(menu->title(), QString::fromUtf8(expected[m].caption));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size()));
    for (size_t i = 0; i < expected[m].items.size(); ++i) {
      QAction* a = items[static_cast<qsizetype>(i)];
      EXPECT_EQ(a->objectName(), QString::fromLatin1(expected[m].items[i].first));
      EXPECT_EQ(a->text(), QString::fromUtf8(expected[m].items[i].second));
      // Qt takes a single '&' in an action's text as the mark of an access key, so a caption
      // without one has none.
      EXPECT_FALSE(a->text().contains('&')) << "access key on " << a->text().toStdString();
      EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
      EXPECT_TRUE(a->shortcuts().isEmpty());
      EXPECT_TRUE(a->isEnabled());
      EXPECT_TRUE(a->isVisible());
      EXPECT_FALSE(a->isCheckable());
    }
    EXPECT_FALSE(menu->title().contains('&'));
  }
}

TEST_F(Window, StartsWithAnEmptyWrappingTextBoxUnderTheCaption) {
  EXPECT_EQ(form->windowTitle(), "Zelkarin");
  QPlainTextEdit* box = Box();
  ASSERT_NE(box, nullptr);
  // The resize tests compare the box's geometry with sizes of the central widget, which holds only
  // while that widget is its direct parent.
  EXPECT_EQ(box->parentWidget(), form->centralWidget());
  EXPECT_TRUE(box->toPlainText().isEmpty());
  EXPECT_FALSE(box->isReadOnly());
  EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(Window, LoadPointsTheLogOfTheOneFacadeAtTheProgramsFolder) {
  ASSERT_NE(modZelkarin::goFS, nullptr);
  EXPECT_EQ(modZelkarin::goFS->LogDir(), platform::AppPath());
  EXPECT_EQ(modZelkarin::goFS->LastErr(), "");
}

// The 2000 characters hold no blank, so the box has to break inside a word. The layout of a
// QPlainTextEdit gives its height in lines, not pixels: more than 1.0 means that the single
// paragraph was wrapped.
TEST_F(Window, LongLinesWrapInsteadOfScrollingSideways) {
  form->show();
  Type(QString(2000, 'x'));
  QCoreApplication::processEvents();
  EXPECT_EQ(Box()->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(Box()->document()->documentLayout()->documentSize().height(), 1.0);
}

// --- Load that fails ------------------------------------------------------

// Replaces the native component by one that cannot be made.
class MissingComponent {
 public:
  // `RegisterClass` hands back the factory it replaces, which is kept for the destructor. The
  // lambda needs its explicit return type, since its body raises and returns nothing to deduce it
  // from.
  MissingComponent()
      : saved_(platform::RegisterClass(platform::kFileSystemObjectName,
                                       []() -> platform::Ref<platform::FileSystem> {
                                         platform::Raise(platform::err::kCantCreateObject);
                                       })) {}
  // The registration is process-wide, so without this every later test that makes the component
  // would fail too.
  ~MissingComponent() { platform::RegisterClass(platform::kFileSystemObjectName, saved_); }

 private:
  platform::FileSystemFactory saved_;
};

TEST(WindowLoad, AComponentThatCannotBeMadeIsToldAndEndsTheProgram) {
  zk_test::ScriptedDialogs dialogs{zk_test::FailUnexpectedInput};
  zk_test::RecordingLauncher launcher;
  {
    // Declared before the form, so it is destroyed after it: the real factory comes back once the
    // form is gone.
    MissingComponent missing;
    frmZelkarin form(dialogs, launcher);
    EXPECT_FALSE(form.Form_Load());
    EXPECT_EQ(modZelkarin::goFS, nullptr);
    // The whole program: no window is shown and the status says it failed.
    EXPECT_EQ(zelkarin::Run(dialogs, launcher), zelkarin::kLoadFailedStatus);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible());
  }
  const MsgCall told{"Error 429: Can't create object", MsgIcon::Critical, "Zelkarin"};
  // One message comes from the direct `Form_Load` and one from `Run`, which loads a form of its
  // own.
  EXPECT_EQ(dialogs.messages, (std::vector<MsgCall>{told, told}));
  // The pump outlives the window that installed it; `TheEventPumpRunsQtsPendingEvents` counts on
  // starting without one.
  platform::SetEventPump(nullptr);
}

// --- The program ends with its window -------------------------------------

frmZelkarin* TheWindow() {
  // `Run` makes its window itself, so a test has to search for it. The visibility check passes
  // over a form that was made but not shown; null means that no window is up.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<frmZelkarin*>(w); f && f->isVisible()) return f;
  return nullptr;
}

TEST(WindowRun, ExitAndTheCloseBoxBothEndTheProgram) {
  const std::vector<std::pair<const char*, std::function<void(frmZelkarin*)>>> ways = {
      {"Exit item", [](frmZelkarin* f) { f->findChild<QAction*>("mnuFile_Exit")->trigger(); }},
      {"close box", [](frmZelkarin* f) { f->close(); }},
  };
  for (const auto& [how, end] : ways) {
    SCOPED_TRACE(how);
    zk_test::ScriptedDialogs dialogs{zk_test::FailUnexpectedInput};
    zk_test::RecordingLauncher launcher;
    bool sawWindow = false;
    QString caption;
    // `Run` blocks in the event loop, so the ending is queued beforehand and fires once that loop
    // turns. `end = end` copies the structured binding, which C++17 does not let a lambda capture
    // directly.
    QTimer::singleShot(0, [&, end = end] {
      frmZelkarin* f = TheWindow();
      // Without a window nothing would end the loop and the test would hang. Leaving with 99 fails
      // the status check below, and `sawWindow` stays false.
      if (!f) return QCoreApplication::exit(99);
      sawWindow = true;
      caption = f->windowTitle();
      end(f);
    });
    EXPECT_EQ(zelkarin::Run(dialogs, launcher), 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(caption, "Zelkarin");
    EXPECT_TRUE(dialogs.messages.empty());
    platform::SetEventPump(nullptr);
    // The facade is global as well; dropping it lets the second way load from nothing, as the
    // first did.
    modZelkarin::goFS.reset();
  }
}

TEST(WindowRun, TheEventPumpRunsQtsPendingEvents) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  platform::DoEvents();  // no pump installed yet: nothing happens
  EXPECT_FALSE(ran);
  zelkarin::InstallEventPump();
  // The timer queued at the start is still pending, so this pass runs it.
  platform::DoEvents();
  EXPECT_TRUE(ran);
  platform::SetEventPump(nullptr);
}

// Read File offers this file as its default path.
TEST(WindowRun, ReadmeIsBesideTheProgram) {
  const std::filesystem::path readme = std::filesystem::path(ZK_PROGRAM_DIR) / "README.cmd";
  EXPECT_TRUE(std::filesystem::is_regular_file(readme)) << readme;
}

// --- The window over fakes of its version and date services ---------------

class FixedVersion final : public zelkarin::VersionReader {
 public:
  zelkarin::VersionInfo Read() override { return {"Scripted", " product"}; }
};

// Each date as the seconds since the epoch after a '@', so that a box line
// shows which service wrote it and which value it was given.
class EpochDates final : public zelkarin::DateFormat {
 public:
  std::string DateText(platform::DateTime value) override {
    return "@" +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(value.time_since_epoch()).count());
  }
};

platform::DateTime Epoch(int seconds) { return platform::DateTime(std::chrono::seconds(seconds)); }

class WindowOverFakes : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<frmZelkarin>(modZelkarin::goFS, dialogs, launcher, version, dates);
    ASSERT_TRUE(form->Form_Load());
  }
  void TearDown() override {
    form.reset();
    platform::SetEventPump(nullptr);
    modZelkarin::goFS.reset();
  }

  zk_test::ScriptedDialogs dialogs{zk_test::FailUnexpectedInput};
  zk_test::RecordingLauncher launcher;
  FixedVersion version;
  EpochDates dates;
  std::unique_ptr<frmZelkarin> form;
};

TEST_F(WindowOverFakes, LoadTakesTheCaptionFromTheVersionService) {
  EXPECT_EQ(form->windowTitle(), "Scripted product");
  EXPECT_TRUE(dialogs.messages.empty());
}

// The dates of a file and of a folder, each through the date service.
TEST_F(WindowOverFakes, CommandsTakeTheirDateTextsFromTheDateService) {
  auto fake = zk_test::UseFake();
  auto file = fake->AddFile("/data/a.txt", "a.txt");
  file->created = Epoch(1000);
  file->modified = Epoch(2000);
  auto folder = fake->AddFolder("/data", "data");
  folder->created = Epoch(3000);
  folder->modified = Epoch(4000);
  struct Case {
    const char* item;
    const char* path;
    QString box;
  };
  const Case cases[] = {
      {"mnupFileSystemObject_GetFile", "/data/a.txt",
       "DateCreated:\t@1000\r\nDateLastModified:\t@2000\r\n"
       "Name:\ta.txt\r\nPath:\t/data/a.txt\r\n"},
      {"mnupFileSystemObject_GetFolder", "/data",
       "DateCreated:\t@3000\r\nDateLastModified:\t@4000\r\n"
       "Name:\tdata\r\nIsRootFolder:\tFalse\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    dialogs.answers.push_back(zk_test::Answer::Type(QString::fromLatin1(c.path)));
    form->findChild<QAction*>(QString::fromLatin1(c.item))->trigger();
    EXPECT_TRUE(dialogs.answers.empty());
    EXPECT_EQ(form->Text(), c.box);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

// --- The resize rule on the window (the rule itself: window/tests/) -------

TEST_F(Window, ClientAreaStartsAt12750By6285Twips) {
  form->show();
  const QSize client = form->centralWidget()->size();
  // A twip is 1/1440 inch, so at 96 DPI a pixel is 15 twips: 12750 / 15 = 850 and 6285 / 15 = 419.
  EXPECT_EQ(client.width(), zelkarin::TwipsToPixels(12750, form->logicalDpiX()));
  EXPECT_EQ(client.height(), zelkarin::TwipsToPixels(6285, form->logicalDpiY()));
  if (form->logicalDpiX() == 96 && form->logicalDpiY() == 96) {
    EXPECT_EQ(client, QSize(850, 419));
  }
}

// The box's place on the window, in pixels at 96 DPI (15 twips a pixel),
// through a sequence of client-area sizes: each size that would be
// negative keeps the box's previous one.
TEST_F(Window, EveryResizeOfTheClientAreaPlacesTheBox) {
  // Qt holds back the resize events of a hidden widget until it is shown, so the steps need a
  // visible form.
  form->show();
  if (form->logicalDpiX() != 96 || form->logicalDpiY() != 96)
    GTEST_SKIP() << "the table is in pixels at 96 DPI";
  struct Step {
    QSize client;
    QRect box;
  };
  // The order matters, since a kept size comes from an earlier step. Width 600: 9000 - 100 = 8900
  // twips, 593 pixels. Height 5: 75 - 100 is negative, so 412 stays. Width 7: 105 - 100 = 5 twips,
  // which is not negative and becomes 0 pixels.
  const Step steps[] = {
      {{850, 419}, {3, 3, 843, 412}},  // 12650 x 6185 twips after the margins
      {{600, 5}, {3, 3, 593, 412}},    // 75 twips high: the height stays
      {{4, 4}, {3, 3, 593, 412}},      // minimised: only top and left
      {{7, 300}, {3, 3, 0, 293}},      // exactly 105 twips wide
      {{850, 419}, {3, 3, 843, 412}},  // restored: all four again
  };
  QWidget* client = form->centralWidget();
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.client.width() << " x " << s.client.height());
    client->resize(s.client);  // as the window's layout does
    EXPECT_EQ(Box()->geometry(), s.box);
  }
}

TEST_F(Window, ResizingTheWindowResizesTheBox) {
  form->show();
  // Adding the height outside the central widget leaves the client area exactly 600 pixels high.
  const int menu = form->height() - form->centralWidget()->height();
  form->resize(1000, 600 + menu);
  QCoreApplication::processEvents();
  ASSERT_EQ(form->centralWidget()->size(), QSize(1000, 600));
  const double dx = form->logicalDpiX(), dy = form->logicalDpiY();
  using zelkarin::PixelsToTwips;
  using zelkarin::TwipsToPixels;
  // Computed from the real DPI, so this test runs on any screen; at 96 DPI the box is 993 by 593
  // pixels at (3, 3).
  EXPECT_EQ(Box()->geometry(), QRect(TwipsToPixels(50, dx), TwipsToPixels(50, dy),
                                     TwipsToPixels(PixelsToTwips(1000, dx) - 100, dx),
                                     TwipsToPixels(PixelsToTwips(600, dy) - 100, dy)));
}

}  // namespace
