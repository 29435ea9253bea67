// GetFile, GetFolder, FileExists, FolderExists and GetCurrDirFristFile.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/host/AppInfo.h"
#include "window/qt/QtTexts.h"
#include "window/qt/tests/Scripted.h"

namespace {

namespace fs = std::filesystem;
using zelkarin::MsgIcon;
using zk_test::Answer;
using zk_test::InputCall;
using zk_test::MsgCall;

// Runs the window's file system menu commands with scripted answers to their dialogs and checks
// what the text box, the recorded dialogs and the message boxes hold afterwards. The first group
// works over a recording component: SetUp fills it with files, folders and times, and a test
// changes those objects to bring about a case. The group at the end runs over real files in a
// fresh folder. Run queues one answer and triggers the item, and the recorded dialogs and messages
// add up within a test until it clears them.
const QString kFilePrompt = QStringLiteral("输入文件路径");
const QString kFolderPrompt = QStringLiteral("输入目录路径");

// Takes the parts as local wall-clock time and stores the matching milliseconds since the epoch.
// The expected texts are local times too, so they do not depend on the time zone of the machine.
platform::DateTime Local(int y, int mo, int d, int h, int mi, int s) {
  const QDateTime t(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
  return platform::DateTime(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// The commands over a scripted component, in a fixed locale: the program's
// folder holds /app/first.txt and /app/second.txt, and /data holds a.txt.
class FileCommands : public zk_test::WindowTest {
 protected:
  // The base SetUp comes first: loading the window makes the real goFS, and UseFake then replaces
  // it. In the other order the load would put the real component back.
  void SetUp() override {
    WindowTest::SetUp();
    // A default-constructed QLocale is the current default, so it has to be read before the next
    // line changes it.
    saved_ = QLocale();
    // The expected dates are in the German short form, such as 02.09.20 for 2 September 2020.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    fake = UseFake();
    app = fake->AddFolder(platform::AppPath(), "app");
    // The order counts: first.txt is at the front and is therefore the default that the file
    // commands offer.
    app->files = {fake->AddFile("/app/first.txt", "first.txt"),
                  fake->AddFile("/app/second.txt", "second.txt")};
    auto a = fake->AddFile("/data/a.txt", "a.txt");
    a->created = Local(2020, 9, 2, 14, 5, 9);
    // A time of exactly midnight is shown as the date alone, 01.01.21, while the creation time
    // above shows both parts, 02.09.20 14:05:09.
    a->modified = Local(2021, 1, 1, 0, 0, 0);
    auto data = fake->AddFolder("/data", "data");
    data->created = Local(2019, 12, 31, 23, 59, 0);
    data->modified = Local(2020, 2, 29, 8, 30, 0);
    auto root = fake->AddFolder("/", "");
    // IsRootFolder comes from this flag. The root's name is empty, so its output has a "Name:"
    // label with nothing after it.
    root->root = true;
    root->created = Local(2000, 1, 1, 0, 0, 0);
    root->modified = Local(2000, 1, 1, 12, 0, 0);
  }
  // The default locale belongs to the whole process, so it is put back for the tests that run
  // after this one.
  void TearDown() override {
    QLocale::setDefault(saved_);
    WindowTest::TearDown();
  }

  // Shared with goFS, so a change made here during a test is seen by the next command.
  std::shared_ptr<zk_test::RecordingFileSystem> fake;
  // The same object that the component finds under the program's path; clearing its files changes
  // the default offered.
  std::shared_ptr<zk_test::ScriptedFolder> app;
  QLocale saved_;
};

// Each command: what its dialog shows, and what the box holds or the
// message says afterwards. The box held "typed" before.
TEST_F(FileCommands, EachCommandAsksForAPathAndShowsTheOutcome) {
  const QString kAppFolder = zelkarin::FromStd(platform::AppPath());
  struct Case {
    const char* item;
    Answer answer;
    InputCall dialog;
    std::optional<QString> box;  // nullopt: the box keeps "typed"
    std::optional<MsgCall> message;
  };
  const auto critical = [](const char* text, const char* title) {
    return MsgCall{text, MsgIcon::Critical, title};
  };
  // A cancelled dialog gives the empty path, which the commands treat like a path that leads
  // nowhere: the Get commands tell that the object is not ready, the Exists commands print False.
  // FileExists with the default answer tests /app/first.txt and prints True; with /data it prints
  // False, because a folder is not a file.
  const Case cases[] = {
      {"mnupFileSystemObject_GetFile",
       Answer::Type("/data/a.txt"),
       {kFilePrompt, "GetFile", "/app/first.txt"},
       "DateCreated:\t02.09.20 14:05:09\r\nDateLastModified:\t01.01.21\r\n"
       "Name:\ta.txt\r\nPath:\t/data/a.txt\r\n",
       {}},
      {"mnupFileSystemObject_GetFile",
       Answer::Type("/data/none.txt"),
       {kFilePrompt, "GetFile", "/app/first.txt"},
       {},
       critical("oFile.IsObjReady = False", "GetFile")},
      {"mnupFileSystemObject_GetFile",
       Answer::Cancelled(),
       {kFilePrompt, "GetFile", "/app/first.txt"},
       {},
       critical("oFile.IsObjReady = False", "GetFile")},
      {"mnupFileSystemObject_GetFolder",
       Answer::Type("/data"),
       {kFolderPrompt, "GetFolder", kAppFolder},
       "DateCreated:\t31.12.19 23:59:00\r\nDateLastModified:\t29.02.20 08:30:00\r\n"
       "Name:\tdata\r\nIsRootFolder:\tFalse\r\n",
       {}},
      {"mnupFileSystemObject_GetFolder",
       Answer::Type("/"),
       {kFolderPrompt, "GetFolder", kAppFolder},
       "DateCreated:\t01.01.00\r\nDateLastModified:\t01.01.00 12:00:00\r\n"
       "Name:\t\r\nIsRootFolder:\tTrue\r\n",
       {}},
      {"mnupFileSystemObject_GetFolder",
       Answer::Type("/nowhere"),
       {kFolderPrompt, "GetFolder", kAppFolder},
       {},
       critical("oFolder.IsObjReady = False", "GetFolder")},
      {"mnupFileSystemObject_GetFolder",
       Answer::Cancelled(),
       {kFolderPrompt, "GetFolder", kAppFolder},
       {},
       critical("oFolder.IsObjReady = False", "GetFolder")},
      {"mnupFileSystemObject_FileExists",
       Answer::Default(),
       {kFilePrompt, "FileExists", "/app/first.txt"},
       "FileExists:\tTrue\r\n",
       {}},
      {"mnupFileSystemObject_FileExists",
       Answer::Type("/data"),
       {kFilePrompt, "FileExists", "/app/first.txt"},
       "FileExists:\tFalse\r\n",
       {}},
      {"mnupFileSystemObject_FileExists",
       Answer::Cancelled(),
       {kFilePrompt, "FileExists", "/app/first.txt"},
       "FileExists:\tFalse\r\n",
       {}},
      {"mnupFileSystemObject_FolderExists",
       Answer::Type("/data"),
       {kFolderPrompt, "FolderExists", kAppFolder},
       "FolderExists:\tTrue\r\n",
       {}},
      {"mnupFileSystemObject_FolderExists",
       Answer::Cancelled(),
       {kFolderPrompt, "FolderExists", kAppFolder},
       "FolderExists:\tFalse\r\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " answered " << c.answer.text.toStdString());
    // Each case starts from the same text, as the case before may have left its output in the box.
    Type("typed");
    dialogs.inputs.clear();
    dialogs.messages.clear();
    Run(c.item, c.answer);
    // Comparing the whole list also proves that the command asked exactly once.
    EXPECT_EQ(dialogs.inputs, std::vector<InputCall>{c.dialog});
    // For /data/none.txt the box has no expected text, so value_or gives "typed": a Get command
    // that finds nothing must leave the box alone.
    EXPECT_EQ(form->Text(), c.box.value_or("typed"));
    if (c.message) {
      EXPECT_EQ(dialogs.messages, std::vector<MsgCall>{*c.message});
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
    }
  }
}

// Cancel does not end a command early. The empty answer still reaches the component, and the
// results for a cancelled dialog come from that lookup.
TEST_F(FileCommands, ACancelledDialogPassesTheEmptyPathToTheFacade) {
  const char* items[] = {"mnupFileSystemObject_GetFile", "mnupFileSystemObject_GetFolder",
                         "mnupFileSystemObject_FileExists", "mnupFileSystemObject_FolderExists"};
  for (const char* item : items) {
    SCOPED_TRACE(item);
    // Without this the last path asked could come from the item before.
    fake->calls.clear();
    Run(item, Answer::Cancelled());
    ASSERT_FALSE(fake->Asked().empty());
    // The last path is the one compared, because finding the default may look up the program's
    // folder first.
    EXPECT_EQ(fake->Asked().back(), "");
  }
}

// The list must match in full, so an added, repeated or reordered read fails the test. The order
// is that of the output lines.
TEST_F(FileCommands, GetFileReadsEachPropertyJustBeforeItsLine) {
  auto a = fake->files["/data/a.txt"];
  Run("mnupFileSystemObject_GetFile", Answer::Type("/data/a.txt"));
  EXPECT_EQ(a->reads,
            (std::vector<std::string>{"DateCreated", "DateLastModified", "Name", "Path"}));
}

// Were the output appended, the box would hold a True line followed by the False line.
TEST_F(FileCommands, RunningACommandTwiceLeavesOnlyTheSecondOutput) {
  Run("mnupFileSystemObject_FileExists", Answer::Type("/data/a.txt"));
  Run("mnupFileSystemObject_FileExists", Answer::Type("/data/none"));
  EXPECT_EQ(form->Text(), "FileExists:\tFalse\r\n");
}

// A file that goes away after it was obtained: the failure of the read is
// told, the lines written before it stay, and the program goes on.
TEST_F(FileCommands, AReadThatFailsAfterTheFileWasObtainedIsToldAndTheProgramGoesOn) {
  auto a = fake->files["/data/a.txt"];
  // The failure sits on the file object and not on the lookup, so the file is still obtained and
  // the reading of its properties fails.
  a->failure = platform::Failure(platform::err::kFileNotFound);
  Type("typed");
  Run("mnupFileSystemObject_GetFile", Answer::Type("/data/a.txt"));
  EXPECT_EQ(dialogs.messages,
            (std::vector<MsgCall>{{"Error 53: File not found", MsgIcon::Critical, "GetFile"}}));
  // The very first read fails, before a line is written, so the earlier text is still there.
  EXPECT_EQ(form->Text(), "typed");
  // The next command works as ever.
  dialogs.messages.clear();
  // The file still carries its failure, but FileExists reads none of its properties and so answers
  // True.
  Run("mnupFileSystemObject_FileExists", Answer::Type("/data/a.txt"));
  EXPECT_EQ(form->Text(), "FileExists:\tTrue\r\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FileCommands, TheFirstFileOfTheProgramsFolderIsTheDefault) {
  EXPECT_EQ(form->GetCurrDirFristFile(), "/app/first.txt");
  // LastErr is empty after a lookup that worked.
  EXPECT_EQ(modZelkarin::goFS->LastErr(), "");

  app->files.clear();  // no file: an empty default
  EXPECT_EQ(form->GetCurrDirFristFile(), "");
  // Accepting the empty default is harmless here; what counts is the text that the dialog offered.
  Run("mnupFileSystemObject_FileExists", Answer::Default());
  EXPECT_EQ(dialogs.inputs.back().defaultText, "");

  fake->folders.erase(platform::AppPath());  // no folder: empty, LastErr as GetFolder left it
  EXPECT_EQ(form->GetCurrDirFristFile(), "");
  // A missing folder does not throw. The facade keeps the error in LastErr, with the calls it
  // passed through in front of the text.
  EXPECT_EQ(modZelkarin::goFS->LastErr(),
            "pFileSystemObject.GetFolder[FS.GetFolder]Path not found");
}

TEST_F(FileCommands, AFailureWhileFindingTheDefaultIsToldByTheCommand) {
  // The null entry stands for the item that cannot be handed out, and filesFailure is what is
  // thrown when it is asked for.
  app->files.front() = nullptr;  // an item the component cannot hand out
  app->filesFailure = platform::Failure(platform::err::kPermissionDenied);
  // Called directly, the lookup lets the failure through. The command run below catches it and
  // turns it into a message box.
  EXPECT_THROW(form->GetCurrDirFristFile(), platform::Failure);
  Type("typed");
  // Click and not Run: Run would queue an answer and fail the test because no dialog used it up.
  Click("mnupFileSystemObject_GetFile");  // fails before its dialog
  EXPECT_TRUE(dialogs.inputs.empty());
  EXPECT_EQ(dialogs.messages,
            (std::vector<MsgCall>{{"Error 70: Permission denied", MsgIcon::Critical, "GetFile"}}));
  EXPECT_EQ(form->Text(), "typed");
}

// Every command takes its titles from its item's caption as it reads when
// the command runs, for the dialog and again for the message.
TEST_F(FileCommands, TitlesAreTheCaptionsReadWhenTheCommandRuns) {
  struct Case {
    const char* item;
    bool tells;  // the answer "/none" ends in a message box
  };
  // Nothing exists at "/none", so the Get and text stream items end in a message, while the Exists
  // items just print False. UseFake refuses every CreateFolder, and that command still opens no
  // message box.
  const Case cases[] = {
      {"mnupFileSystemObject_GetFile", true},       {"mnupFileSystemObject_GetFolder", true},
      {"mnupFileSystemObject_FileExists", false},   {"mnupFileSystemObject_FolderExists", false},
      {"mnupFileSystemObject_CreateFolder", false}, {"mnupTextStream_ReadFile", true},
      {"mnupTextStream_WriteFile", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    dialogs.messages.clear();
    // The window is already loaded, so a caption remembered at load time would still give the old
    // title.
    Item(c.item)->setText("Renamed");
    Run(c.item, Answer::Type("/none"));
    EXPECT_EQ(dialogs.inputs.back().title, "Renamed");
    ASSERT_EQ(dialogs.messages.size(), c.tells ? 1u : 0u);
    if (c.tells) {
      EXPECT_EQ(dialogs.messages.back().title, "Renamed");
    }
  }
}

TEST_F(FileCommands, TypedTextIsReplaced) {
  // Real key events are sent here instead of setting the text with Type, so the box is shown and
  // given the focus first.
  form->show();
  Box()->setFocus();
  QTest::keyClicks(Box(), "hello");
  QTest::keyClick(Box(), Qt::Key_Return);
  QTest::keyClicks(Box(), "world");
  // The Return key's line break comes back from Text() as CR LF.
  EXPECT_EQ(form->Text(), "hello\r\nworld");
  Run("mnupFileSystemObject_FolderExists", Answer::Type("/data"));
  EXPECT_EQ(form->Text(), "FolderExists:\tTrue\r\n");
}

// A name or path that holds a line end or another control character shows
// it as a visible escape, so that each labelled line stays one line and no
// name can write a line of its own (a false "Path:" line).
TEST_F(FileCommands, ControlCharactersInNamesAndPathsAreShownEscaped) {
  // The name is given as UTF-8 bytes and shown is the text expected after the label.
  struct Case {
    const char* what;
    std::string name;
    QString shown;
  };
  // Escapes work on UTF-8 bytes with upper-case hex: NEL is the bytes C2 85 and shows as \xC2\x85.
  // A tab stays as it is. A backslash is doubled, so a name with a real backslash and n differs
  // from one with a line feed. Some literals are split before a "b" because the compiler would
  // otherwise read that letter as one more hex digit.
  const Case cases[] = {
      {"LF and a false label", "evil\nPath:\tFAKE", "evil\\nPath:\tFAKE"},
      {"CR LF", "a\r\nb", "a\\r\\nb"},
      {"a lone CR", "a\rb", "a\\rb"},
      {"other controls", std::string("a\x01\x1b\x7f", 4) + "b", "a\\x01\\x1B\\x7Fb"},
      {"NEL and the line separator",
       "a\xc2\x85"
       "b\xe2\x80\xa8"
       "c",
       "a\\xC2\\x85b\\xE2\\x80\\xA8c"},
      {"a backslash, so that the escape can be undone", "a\\nb", "a\\\\nb"},
      {"no control character", "名前 plain.txt", "名前 plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/data/" + c.name;
    fake->AddFile(path, c.name);
    // A file and a folder share one path here, so both commands can be run with the same answer.
    auto folder = fake->AddFolder(path, c.name);
    const QString shownPath = "/data/" + c.shown;

    Run("mnupFileSystemObject_GetFile", Answer::Type(zelkarin::FromStd(path)));
    QStringList lines = form->Text().split("\r\n");
    // Four labelled lines, each ended by CR LF, split into five pieces, the last one empty.
    ASSERT_EQ(lines.size(), 5) << form->Text().toStdString();
    EXPECT_EQ(lines[2], "Name:\t" + c.shown);
    EXPECT_EQ(lines[3], "Path:\t" + shownPath);
    // The widget splits text into blocks by its own rules, so a raw line feed in the name would
    // show up as an extra block.
    EXPECT_EQ(Box()->document()->blockCount(), 5);  // the widget's own lines too

    Run("mnupFileSystemObject_GetFolder", Answer::Type(zelkarin::FromStd(path)));
    lines = form->Text().split("\r\n");
    ASSERT_EQ(lines.size(), 5) << form->Text().toStdString();
    EXPECT_EQ(lines[2], "Name:\t" + c.shown);
    EXPECT_EQ(lines[3], "IsRootFolder:\tFalse");
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

// --- Over the native component and real files -----------------------------

class FileCommandsOnDisk : public zk_test::DiskWindowTest {};

TEST_F(FileCommandsOnDisk, ShowsARealFileAndFolder) {
  const fs::path file = dir / "名前.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // command looks for it.
  std::ofstream(file) << "x";
  const QString path = zelkarin::FromStd(file.string());

  Run("mnupFileSystemObject_GetFile", Answer::Type(path));
  const QStringList lines = form->Text().split("\r\n");
  ASSERT_EQ(lines.size(), 5) << form->Text().toStdString();
  // The times depend on when the test runs, so the labels alone are checked.
  EXPECT_TRUE(lines[0].startsWith("DateCreated:\t"));
  EXPECT_TRUE(lines[1].startsWith("DateLastModified:\t"));
  EXPECT_EQ(lines[2], "Name:\t名前.txt");
  EXPECT_EQ(lines[3], "Path:\t" + path);
  EXPECT_EQ(lines[4], "");
  EXPECT_TRUE(dialogs.messages.empty());

  Run("mnupFileSystemObject_FileExists", Answer::Type(path));
  EXPECT_EQ(form->Text(), "FileExists:\tTrue\r\n");
  Run("mnupFileSystemObject_FolderExists", Answer::Type(zelkarin::FromStd(dir.string())));
  EXPECT_EQ(form->Text(), "FolderExists:\tTrue\r\n");
  Run("mnupFileSystemObject_FolderExists", Answer::Type(path));
  EXPECT_EQ(form->Text(), "FolderExists:\tFalse\r\n");

  // Again the dates vary, so the comparison covers just the end of the text.
  Run("mnupFileSystemObject_GetFolder", Answer::Type("/"));
  EXPECT_TRUE(form->Text().endsWith("IsRootFolder:\tTrue\r\n")) << form->Text().toStdString();
  Run("mnupFileSystemObject_GetFolder", Answer::Type(zelkarin::FromStd(dir.string())));
  EXPECT_TRUE(form->Text().endsWith("IsRootFolder:\tFalse\r\n")) << form->Text().toStdString();
}

// POSIX file names may hold any byte except the slash and NUL, so such a file can really be
// created.
TEST_F(FileCommandsOnDisk, AFileNamedWithALineEndAndAFalseLabelShowsOneLineEach) {
  const std::string name = "evil\nPath:\tFAKE";
  std::ofstream(dir / name) << "x";
  Run("mnupFileSystemObject_GetFile", Answer::Type(zelkarin::FromStd((dir / name).string())));
  const QStringList lines = form->Text().split("\r\n");
  ASSERT_EQ(lines.size(), 5) << form->Text().toStdString();
  EXPECT_EQ(lines[2], "Name:\tevil\\nPath:\tFAKE");
  EXPECT_EQ(lines[3], "Path:\t" + zelkarin::FromStd(dir.string()) + "/evil\\nPath:\tFAKE");
  // With a raw line feed, "Path:" and the tab and FAKE would begin a line of their own and the
  // filter would find two.
  EXPECT_EQ(lines.filter(QRegularExpression("^Path:")).size(), 1);
  EXPECT_TRUE(dialogs.messages.empty());
}

// The native component must lead to the same outcome as the scripted one: a message, and the box
// left as it was.
TEST_F(FileCommandsOnDisk, GetFileOnAMissingFileTellsItIsNotReady) {
  Type("kept");
  Run("mnupFileSystemObject_GetFile", Answer::Type(zelkarin::FromStd((dir / "none").string())));
  EXPECT_EQ(dialogs.messages,
            (std::vector<MsgCall>{{"oFile.IsObjReady = False", MsgIcon::Critical, "GetFile"}}));
  EXPECT_EQ(form->Text(), "kept");
}

TEST_F(FileCommandsOnDisk, TheDefaultIsTheFirstFileOfTheProgramsFolderByName) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(platform::AppPath()))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  ASSERT_FALSE(names.empty());
  // A directory iterator gives its entries in no set order. Sorting std::string compares bytes, so
  // "B.txt" comes before "a.txt".
  std::sort(names.begin(), names.end());
  const QString expected =
      zelkarin::FromStd(platform::AppPath() + platform::kPathSeparator + names.front());
  EXPECT_EQ(form->GetCurrDirFristFile(), expected);
  // Accepting the default shows that the offered path can be opened as it stands.
  Run("mnupFileSystemObject_GetFile", Answer::Default());
  EXPECT_EQ(dialogs.inputs.back(), (InputCall{kFilePrompt, "GetFile", expected}));
  EXPECT_TRUE(form->Text().endsWith("Path:\t" + expected + "\r\n")) << form->Text().toStdString();
}

}  // namespace
