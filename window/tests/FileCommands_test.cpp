// GetFile, GetFolder, FileExists, FolderExists and GetCurrDirFristFile.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "window/Texts.h"
#include "window/tests/Scripted.h"

namespace {

using zelkarin::Item;
using zk_test::InputBoxCall;
using zk_test::LocalTime;
using zk_test::MsgBoxCall;
using zk_test::Reply;

const std::string kFilePrompt = "输入文件路径";
const std::string kFolderPrompt = "输入目录路径";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

// The commands over a scripted component: the program's folder holds
// /app/first.txt and /app/second.txt, and /data holds a.txt.
class FileCommands : public zk_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    fake = UseFake();
    app = fake->AddFolder(platform::AppPath(), "app");
    app->files = {fake->AddFile("/app/first.txt", "first.txt"),
                  fake->AddFile("/app/second.txt", "second.txt")};
    auto a = fake->AddFile("/data/a.txt", "a.txt");
    a->created = LocalTime(2020, 9, 2, 14, 5, 9);
    a->modified = LocalTime(2021, 1, 1, 0, 0, 0);
    auto data = fake->AddFolder("/data", "data");
    data->created = LocalTime(2019, 12, 31, 23, 59, 0);
    data->modified = LocalTime(2020, 2, 29, 8, 30, 0);
    auto root = fake->AddFolder("/", "");
    root->root = true;
    root->created = LocalTime(2000, 1, 1, 0, 0, 0);
    root->modified = LocalTime(2000, 1, 1, 12, 0, 0);
  }

  std::shared_ptr<zk_test::RecordingFileSystem> fake;
  std::shared_ptr<zk_test::ScriptedFolder> app;
};

// Each command: what its dialog shows, and what the box holds or the
// message says afterwards. The box held "typed" before.
TEST_F(FileCommands, EachCommandAsksForAPathAndShowsTheOutcome) {
  const std::string kAppFolder = platform::AppPath();
  struct Case {
    Item item;
    Reply reply;
    InputBoxCall dialog;
    std::optional<std::string> box;  // nullopt: the box keeps "typed"
    std::optional<MsgBoxCall> message;
  };
  const Case cases[] = {
      {Item::GetFile,
       Reply::Type("/data/a.txt"),
       {kFilePrompt, "GetFile", "/app/first.txt"},
       "DateCreated:\t02.09.20 14:05:09\r\nDateLastModified:\t01.01.21\r\n"
       "Name:\ta.txt\r\nPath:\t/data/a.txt\r\n",
       {}},
      {Item::GetFile,
       Reply::Type("/data/none.txt"),
       {kFilePrompt, "GetFile", "/app/first.txt"},
       {},
       MsgBoxCall{"oFile.IsObjReady = False", "GetFile"}},
      {Item::GetFile,
       Reply::Cancelled(),
       {kFilePrompt, "GetFile", "/app/first.txt"},
       {},
       MsgBoxCall{"oFile.IsObjReady = False", "GetFile"}},
      {Item::GetFolder,
       Reply::Type("/data"),
       {kFolderPrompt, "GetFolder", kAppFolder},
       "DateCreated:\t31.12.19 23:59:00\r\nDateLastModified:\t29.02.20 08:30:00\r\n"
       "Name:\tdata\r\nIsRootFolder:\tFalse\r\n",
       {}},
      {Item::GetFolder,
       Reply::Type("/"),
       {kFolderPrompt, "GetFolder", kAppFolder},
       "DateCreated:\t01.01.00\r\nDateLastModified:\t01.01.00 12:00:00\r\n"
       "Name:\t\r\nIsRootFolder:\tTrue\r\n",
       {}},
      {Item::GetFolder,
       Reply::Type("/nowhere"),
       {kFolderPrompt, "GetFolder", kAppFolder},
       {},
       MsgBoxCall{"oFolder.IsObjReady = False", "GetFolder"}},
      {Item::GetFolder,
       Reply::Cancelled(),
       {kFolderPrompt, "GetFolder", kAppFolder},
       {},
       MsgBoxCall{"oFolder.IsObjReady = False", "GetFolder"}},
      {Item::FileExists,
       Reply::Default(),
       {kFilePrompt, "FileExists", "/app/first.txt"},
       "FileExists:\tTrue\r\n",
       {}},
      {Item::FileExists,
       Reply::Type("/data"),
       {kFilePrompt, "FileExists", "/app/first.txt"},
       "FileExists:\tFalse\r\n",
       {}},
      {Item::FileExists,
       Reply::Cancelled(),
       {kFilePrompt, "FileExists", "/app/first.txt"},
       "FileExists:\tFalse\r\n",
       {}},
      {Item::FolderExists,
       Reply::Type("/data"),
       {kFolderPrompt, "FolderExists", kAppFolder},
       "FolderExists:\tTrue\r\n",
       {}},
      {Item::FolderExists,
       Reply::Cancelled(),
       {kFolderPrompt, "FolderExists", kAppFolder},
       "FolderExists:\tFalse\r\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << zelkarin::ItemName(c.item) << " answered " << c.reply.text);
    window.text = "typed";
    window.inputs.clear();
    window.messages.clear();
    Run(c.item, c.reply);
    EXPECT_EQ(window.inputs, std::vector<InputBoxCall>{c.dialog});
    EXPECT_EQ(window.text, c.box.value_or("typed"));
    if (c.message) {
      EXPECT_EQ(window.messages, std::vector<MsgBoxCall>{*c.message});
    } else {
      EXPECT_TRUE(window.messages.empty());
    }
  }
}

TEST_F(FileCommands, ACancelledDialogPassesTheEmptyPathToTheFacade) {
  for (Item item : {Item::GetFile, Item::GetFolder, Item::FileExists, Item::FolderExists}) {
    SCOPED_TRACE(zelkarin::ItemName(item));
    fake->calls.clear();
    Run(item, Reply::Cancelled());
    ASSERT_FALSE(fake->Asked().empty());
    EXPECT_EQ(fake->Asked().back(), "");
  }
}

// The first line replaces the box and each later one is appended; each
// property is read just before its line.
TEST_F(FileCommands, GetFileReadsEachPropertyJustBeforeItsLine) {
  auto a = fake->files["/data/a.txt"];
  Run(Item::GetFile, Reply::Type("/data/a.txt"));
  EXPECT_EQ(a->reads,
            (std::vector<std::string>{"DateCreated", "DateLastModified", "Name", "Path"}));
  EXPECT_EQ(window.replaced, 1);
}

// A file that goes away after it was obtained: the failure of the read is
// told, the box keeps what it held, and the program goes on.
TEST_F(FileCommands, AReadThatFailsAfterTheFileWasObtainedIsToldAndTheProgramGoesOn) {
  auto a = fake->files["/data/a.txt"];
  a->failure = platform::Failure(platform::err::kFileNotFound);
  window.text = "typed";
  Run(Item::GetFile, Reply::Type("/data/a.txt"));
  EXPECT_EQ(window.messages, (std::vector<MsgBoxCall>{{"Error 53: File not found", "GetFile"}}));
  EXPECT_EQ(window.text, "typed");
  window.messages.clear();
  Run(Item::FileExists, Reply::Type("/data/a.txt"));
  EXPECT_EQ(window.text, "FileExists:\tTrue\r\n");
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(FileCommands, TheFirstFileOfTheProgramsFolderIsTheDefault) {
  EXPECT_EQ(zelkarin::GetCurrDirFristFile(modZelkarin::goFS), "/app/first.txt");
  EXPECT_EQ(modZelkarin::goFS->LastErr(), "");

  app->files.clear();  // no file: an empty default
  EXPECT_EQ(zelkarin::GetCurrDirFristFile(modZelkarin::goFS), "");
  Run(Item::FileExists, Reply::Default());
  EXPECT_EQ(window.inputs.back().defaultText, "");

  fake->folders.erase(platform::AppPath());  // no folder: empty, LastErr as GetFolder left it
  EXPECT_EQ(zelkarin::GetCurrDirFristFile(modZelkarin::goFS), "");
  EXPECT_EQ(modZelkarin::goFS->LastErr(),
            "pFileSystemObject.GetFolder[FS.GetFolder]Path not found");
}

TEST_F(FileCommands, AFailureWhileFindingTheDefaultIsToldByTheCommand) {
  app->files.front() = nullptr;
  app->filesFailure = platform::Failure(platform::err::kPermissionDenied);
  EXPECT_THROW(zelkarin::GetCurrDirFristFile(modZelkarin::goFS), platform::Failure);
  window.text = "typed";
  RunCommand(Item::GetFile, window);  // fails before its dialog
  EXPECT_TRUE(window.inputs.empty());
  EXPECT_EQ(window.messages, (std::vector<MsgBoxCall>{{"Error 70: Permission denied", "GetFile"}}));
  EXPECT_EQ(window.text, "typed");
}

// Every command takes its titles from its item's caption as it reads when
// the command runs, for the dialog and again for the message.
TEST_F(FileCommands, TitlesAreTheCaptionsReadWhenTheCommandRuns) {
  struct Case {
    Item item;
    bool tells;  // the answer "/none" ends in a message box
  };
  const Case cases[] = {
      {Item::GetFile, true},       {Item::GetFolder, true},     {Item::FileExists, false},
      {Item::FolderExists, false}, {Item::CreateFolder, false}, {Item::ReadFile, true},
      {Item::WriteFile, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zelkarin::ItemName(c.item));
    window.messages.clear();
    window.captions[c.item] = "Renamed";
    Run(c.item, Reply::Type("/none"));
    EXPECT_EQ(window.inputs.back().title, "Renamed");
    ASSERT_EQ(window.messages.size(), c.tells ? 1u : 0u);
    if (c.tells) {
      EXPECT_EQ(window.messages.back().title, "Renamed");
    }
  }
}

// A name or path that holds a line end or another control character shows
// it as a visible escape, so that each labelled line stays one line and no
// name can write a line of its own (a false "Path:" line).
TEST_F(FileCommands, ControlCharactersInNamesAndPathsAreShownEscaped) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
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
#ifdef _WIN32
      {"a backslash, as paths hold them", "a\\nb", "a\\nb"},
#else
      {"a backslash, so that the escape can be undone", "a\\nb", "a\\\\nb"},
#endif
      {"no control character", "名前 plain.txt", "名前 plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/data/" + c.name;
    fake->AddFile(path, c.name);
    fake->AddFolder(path, c.name);

    Run(Item::GetFile, Reply::Type(path));
    std::vector<std::string> lines = Lines(window.text);
    ASSERT_EQ(lines.size(), 5u) << window.text;
    EXPECT_EQ(lines[2], "Name:\t" + c.shown);
    EXPECT_EQ(lines[3], "Path:\t/data/" + c.shown);

    Run(Item::GetFolder, Reply::Type(path));
    lines = Lines(window.text);
    ASSERT_EQ(lines.size(), 5u) << window.text;
    EXPECT_EQ(lines[2], "Name:\t" + c.shown);
    EXPECT_EQ(lines[3], "IsRootFolder:\tFalse");
  }
  EXPECT_TRUE(window.messages.empty());
}

// --- Over the host's component and real files ------------------------------

class FileCommandsOnDisk : public zk_test::DiskCommandTest {};

TEST_F(FileCommandsOnDisk, ShowsARealFileAndFolder) {
  dir.Put("名前.txt", "x");
  const std::string path = PathOf("名前.txt");

  Run(Item::GetFile, Reply::Type(path));
  const std::vector<std::string> lines = Lines(window.text);
  ASSERT_EQ(lines.size(), 5u) << window.text;
  EXPECT_EQ(lines[0].rfind("DateCreated:\t", 0), 0u);
  EXPECT_EQ(lines[1].rfind("DateLastModified:\t", 0), 0u);
  EXPECT_EQ(lines[2], "Name:\t名前.txt");
  EXPECT_EQ(lines[3], "Path:\t" + zelkarin::Visible(path));
  EXPECT_EQ(lines[4], "");
  EXPECT_TRUE(window.messages.empty());

  Run(Item::FileExists, Reply::Type(path));
  EXPECT_EQ(window.text, "FileExists:\tTrue\r\n");
  Run(Item::FolderExists, Reply::Type(dir.Path()));
  EXPECT_EQ(window.text, "FolderExists:\tTrue\r\n");
  Run(Item::FolderExists, Reply::Type(path));
  EXPECT_EQ(window.text, "FolderExists:\tFalse\r\n");

  // The root of the folder's drive (POSIX: "/"), and the folder itself.
  const std::string root =
      dir.Path().substr(0, dir.Path().find(zk_test::TempFolder::kSeparator) + 1);
  Run(Item::GetFolder, Reply::Type(root));
  EXPECT_EQ(Lines(window.text).at(3), "IsRootFolder:\tTrue") << window.text;
  Run(Item::GetFolder, Reply::Type(dir.Path()));
  EXPECT_EQ(Lines(window.text).at(3), "IsRootFolder:\tFalse") << window.text;
}

TEST_F(FileCommandsOnDisk, GetFileOnAMissingFileTellsItIsNotReady) {
  window.text = "kept";
  Run(Item::GetFile, Reply::Type(PathOf("none")));
  EXPECT_EQ(window.messages, (std::vector<MsgBoxCall>{{"oFile.IsObjReady = False", "GetFile"}}));
  EXPECT_EQ(window.text, "kept");
}

// The program's folder of the tests holds README.cmd (and the test
// program): the default is the first file in the component's order.
TEST_F(FileCommandsOnDisk, TheDefaultIsAFileOfTheProgramsFolder) {
  const std::string first = zelkarin::GetCurrDirFristFile(modZelkarin::goFS);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.rfind(platform::AppPath() + platform::kPathSeparator, 0), 0u) << first;
  Run(Item::GetFile, Reply::Default());
  EXPECT_EQ(window.inputs.back(), (InputBoxCall{kFilePrompt, "GetFile", first}));
  EXPECT_EQ(Lines(window.text).at(3), "Path:\t" + zelkarin::Visible(first));
}

}  // namespace
