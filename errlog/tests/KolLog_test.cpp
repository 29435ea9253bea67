#include "errlog/KolLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "errlog/VisibleText.h"
#include "platform/host/AppInfo.h"
#include "platform/host/Clock.h"
#include "platform/host/LogFileText.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::Failure;
using platform::LocalTime;

// Splits at each CR LF, so a lone CR or LF stays inside its line. Bytes after the last pair fail
// the test but do not stop it. Empty input passes and gives no lines, which is why the callers
// also assert the number of lines.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  // For "ab\r\ncd\r\n" the pairs are found at 2 and 6, and start ends at 8, the size of the text.
  for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(bytes.substr(start, at - start));
  EXPECT_EQ(start, bytes.size()) << "the file does not end with CR LF";
  return lines;
}

// A temporary folder and a clock that reads what the test sets.
class KolLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps googletest from running the test body, which would otherwise
    // work on a folder that was never made.
    ASSERT_TRUE(tmp_.Made());
    dir_ = tmp_.Path();
    // The hook reads now_ at each call, so a test moves the clock simply by assigning now_. It
    // captures this, so TearDown must put the previous hook back before the fixture is destroyed.
    previous_ = platform::SetClockHook([this] { return now_; });
  }
  void TearDown() override { platform::SetClockHook(previous_); }

  // Returns a log that is ready to write: without the refresh its path would be empty and nothing
  // would reach the file. The date in the file name is that of now_ at this call, so a test that
  // needs another date must set it first.
  KolLog MakeLog(const std::string& title = "Zelkarin") {
    KolLog log;
    log.Init("pFileSystemObject", dir_.string(), title);
    log.RefreshFilePath();
    return log;
  }

  zk_test::TempFolder tmp_{"kollog"};
  fs::path dir_;
  // Month, day, minute and second have one digit each, so a missing leading zero in a name or
  // stamp would show.
  LocalTime now_{2020, 9, 2, 14, 5, 9};
  platform::ClockHook previous_;
};

// The form is class.sub[step]description, with nothing trimmed or left out: an empty step still
// gives [] and an empty class still gives the leading dot. Line breaks stay as they are here,
// since escaping belongs to writing the file.
TEST(KolLogText, ErrorInformationJoinsThePiecesUnchanged) {
  struct Case {
    const char* className;
    const char* sub;
    const char* step;
    const char* description;
    const char* expected;
  } cases[] = {
      {"pFileSystemObject", "GetFile", "FS.GetFile", "File not found",
       "pFileSystemObject.GetFile[FS.GetFile]File not found"},
      {"pFileSystemObject", "DeleteFile", "", "Permission denied",
       "pFileSystemObject.DeleteFile[]Permission denied"},
      {"", "X", "s", "d", ".X[s]d"},
      {" a ", " b ", "[c]", "line 1\r\nline 2", " a . b [[c]]line 1\r\nline 2"},
  };
  for (const Case& c : cases) {
    KolLog log;
    log.Init(c.className, "dir", "title");
    Failure f(53, c.description);
    EXPECT_EQ(log.GetSubErrInf(c.sub, c.step, f), c.expected);
    EXPECT_EQ(log.LastErr(), "") << "GetSubErrInf must not record";
    log.SetSubErrInf(c.sub, c.step, f);
    EXPECT_EQ(log.LastErr(), c.expected);
  }
}

TEST(KolLogText, LogWithoutInitStartsWithDot) {
  KolLog log;
  // A failure made from a number alone brings its own description; 53 reads "File not found".
  EXPECT_EQ(log.GetSubErrInf("Op", "", Failure(53)), ".Op[]File not found");
  EXPECT_EQ(log.LogDir(), "");
  EXPECT_EQ(log.LogFilePath(), "");
}

// One failure is held at a time: the second call overwrites the first text and does not add to it.
TEST(KolLogText, LastErrIsReplacedAndCleared) {
  KolLog log;
  log.Init("pFileSystemObject", "d", "t");
  EXPECT_EQ(log.LastErr(), "");
  log.SetSubErrInf("DeleteFile", "", Failure(70));
  log.SetSubErrInf("MoveFile", "", Failure(58));
  EXPECT_EQ(log.LastErr(), "pFileSystemObject.MoveFile[]File already exists");
  log.ClearErr();
  EXPECT_EQ(log.LastErr(), "");
}

// The cause of a failure is kept beside LastErr and is in no text: LastErr
// and the log file's entries are the same with it as without.
TEST_F(KolLogFile, TheCauseIsKeptBesideTheTextsAndChangesNone) {
  const platform::SystemCause cause{13, "openat", "/data/x"};
  KolLog plain = MakeLog("Plain");
  KolLog caused = MakeLog("Caused");
  plain.SetSubErrInf("GetFile", "FS.GetFile", Failure(70));
  caused.SetSubErrInf("GetFile", "FS.GetFile", Failure(70, cause));
  EXPECT_EQ(caused.LastErr(), plain.LastErr());
  EXPECT_EQ(caused.LastErrCause(), cause);
  EXPECT_TRUE(plain.LastErrCause().Empty());

  plain.PrintSubErrInf("GetFile", "FS.GetFile", Failure(70));
  caused.PrintSubErrInf("GetFile", "FS.GetFile", Failure(70, cause));
  EXPECT_EQ(tmp_.Get("Caused20200902.err"), tmp_.Get("Plain20200902.err"));

  caused.SetSubErrInf("MoveFile", "", Failure(58));
  EXPECT_TRUE(caused.LastErrCause().Empty()) << "replaced by the next failure's";
  caused.SetSubErrInf("GetFile", "", Failure(70, cause));
  caused.ClearErr();
  EXPECT_EQ(caused.LastErr(), "");
  EXPECT_TRUE(caused.LastErrCause().Empty());
}

// Only an empty string selects the program's own folder and title. A single space is a value like
// any other and is kept.
TEST(KolLogInit, EmptyFolderAndTitleTakeTheProgramsOwnBlanksDoNot) {
  KolLog defaults;
  defaults.Init("C");
  EXPECT_EQ(defaults.LogDir(), platform::AppPath());
  EXPECT_FALSE(defaults.LogDir().empty());
  defaults.RefreshFilePath();
  // This test does not set the clock, so the date in the path varies and only the title is looked
  // for.
  EXPECT_NE(defaults.LogFilePath().find(platform::AppTitle()), std::string::npos);

  KolLog blanks;
  blanks.Init("C", " ", " ");
  EXPECT_EQ(blanks.LogDir(), " ");
  blanks.SetSubErrInf("A", "", Failure(5));
  // The recorded text was put together under class C, so a later Init with class D does not change
  // it.
  blanks.Init("D", "x", "y");
  EXPECT_EQ(blanks.LastErr(), "C.A[]Invalid procedure call or argument") << "Init keeps LastErr";
}

TEST_F(KolLogFile, FileNameFollowsFolderTitleAndDateOfTheLastRefresh) {
#ifdef _WIN32
  const std::string logs = "C:\\Tools";
#else
  const std::string logs = "/srv/logs";
#endif
  const std::string sep(1, platform::kPathSeparator);
  KolLog log;
  log.Init("C", logs, "Zelkarin");
  EXPECT_EQ(log.LogFilePath(), "") << "only a refresh works the path out";
  log.RefreshFilePath();
  EXPECT_EQ(log.LogFilePath(), logs + sep + "Zelkarin20200902.err");

  now_ = {2021, 12, 31, 23, 59, 59};
  // Setting the folder works the path out again with the clock's present date, without a call to
  // RefreshFilePath; setting the title below does the same. The separator is added even when the
  // folder already ends with one, hence the two in a row.
  log.LogDir(logs + sep);
  EXPECT_EQ(log.LogFilePath(), logs + sep + sep + "Zelkarin20211231.err");
  now_ = {2022, 1, 5, 0, 0, 0};
  log.LogFileTitle("App");
  EXPECT_EQ(log.LogFilePath(), logs + sep + sep + "App20220105.err");
}

TEST_F(KolLogFile, EntriesAreAppendedAsTimeStampAndTextLines) {
  // A file that already has a line shows that entries are added after it and do not replace it.
  tmp_.Put("Zelkarin20200902.err", "earlier\r\n");
  KolLog log = MakeLog();
  // Recorded before the printing, so that the last check can show that PrintSubErrInf leaves
  // LastErr alone.
  log.SetSubErrInf("Kept", "", Failure(5));
  log.PrintSubErrInf("GetFile", "FS.GetFile", Failure(53));
  // The clock goes back from 14:05:09 to 09:00:01: entries stand in the order of writing, not of
  // their stamps, and the hour is padded to two digits.
  now_ = {2020, 9, 2, 9, 0, 1};
  log.PrintSubErrInf("DeleteFile", "", Failure(70));

  std::vector<std::string> lines = CrLfLines(tmp_.Get("Zelkarin20200902.err"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "earlier");
  EXPECT_EQ(lines[1], "2020-09-02 14:05:09");
  EXPECT_EQ(lines[2], "pFileSystemObject.GetFile[FS.GetFile]File not found");
  EXPECT_EQ(lines[3], "2020-09-02 09:00:01");
  EXPECT_EQ(lines[4], "pFileSystemObject.DeleteFile[]Permission denied");
  EXPECT_EQ(log.LastErr(), "pFileSystemObject.Kept[]Invalid procedure call or argument");
}

TEST_F(KolLogFile, RealClockStampsMatchThePattern) {
  // Removes the fixture's hook for this test, so the results are compared with patterns and not
  // with fixed values. TearDown still restores the previous hook.
  platform::SetClockHook(nullptr);
  KolLog log = MakeLog();
  log.PrintSubErrInf("A", "", Failure(53));
  log.PrintSubErrInf("B", "", Failure(53));
  std::vector<std::string> files;
  // The file name depends on the day of the run, so the file is found by listing the folder, which
  // must hold nothing else.
  for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex(".*[/\\\\]Zelkarin[0-9]{8}\\.err")));
  std::vector<std::string> lines = CrLfLines(zk_test::ReadFile(files[0]));
  ASSERT_EQ(lines.size(), 4u);
  const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  EXPECT_TRUE(std::regex_match(lines[0], stamp)) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[2], stamp)) << lines[2];
  EXPECT_EQ(lines[3], "pFileSystemObject.B[]File not found");
}

// The file is chosen at the refresh, while the stamp is read at each print. An entry of 3
// September therefore lands in the file of 2 September until the path is refreshed.
TEST_F(KolLogFile, AfterMidnightEntriesKeepTheFileOfTheLastRefresh) {
  KolLog log = MakeLog();
  now_ = {2020, 9, 3, 0, 0, 5};
  log.PrintSubErrInf("A", "", Failure(53));
  std::vector<std::string> lines = CrLfLines(tmp_.Get("Zelkarin20200902.err"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2020-09-03 00:00:05");
}

TEST_F(KolLogFile, TextBytesAreWrittenAsGivenWithoutByteOrderMark) {
  KolLog log = MakeLog("日志");
  log.PrintSubErrInf("读取", "", Failure(53, "找不到文件"));
  // The whole file is compared from its first byte, so a byte order mark in front would fail the
  // test.
  std::string bytes = tmp_.Get("日志20200902.err");
#ifdef _WIN32
  // The log's text is in the ANSI code page (its own tests are beside the
  // Windows host services); the file's name is not.
  EXPECT_EQ(bytes, "2020-09-02 14:05:09\r\n" +
                       platform::LogFileText("pFileSystemObject.读取[]找不到文件") + "\r\n");
#else
  EXPECT_EQ(bytes, "2020-09-02 14:05:09\r\npFileSystemObject.读取[]找不到文件\r\n");
#endif
}

TEST_F(KolLogFile, EntriesInTheFileAreTwoLinesWhateverTheTextHolds) {
  // A description that tries to end its line and forge an entry of its own.
  const std::string forged =
      "boom\r\n2020-01-01 00:00:00\r\npFileSystemObject.Forged[]Permission denied\n\\x41\x01\x7f";
  KolLog log = MakeLog();
  log.PrintSubErrInf("GetFile", "step\rwith CR", Failure(53, forged));
  log.PrintSubErrInf("After", "", Failure(53));

  const std::vector<std::string> lines = CrLfLines(tmp_.Get("Zelkarin20200902.err"));
  ASSERT_EQ(lines.size(), 4u) << "every entry is two lines";
  EXPECT_EQ(lines[0], "2020-09-02 14:05:09");
  // The description's own \x41 gets a doubled backslash, so undoing the escape gives back those
  // four characters and not the letter A.
  EXPECT_EQ(lines[1],
            "pFileSystemObject.GetFile[step\\rwith CR]boom\\r\\n2020-01-01 00:00:00\\r\\n"
            "pFileSystemObject.Forged[]Permission denied\\n\\\\x41\\x01\\x7F");
  EXPECT_EQ(lines[1].find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(lines[3], "pFileSystemObject.After[]File not found");
  // The escape can be undone into the text that the log hands out unchanged.
  const std::string text = log.GetSubErrInf("GetFile", "step\rwith CR", Failure(53, forged));
  // A refused escape would give an empty optional, which never equals a string, so this also
  // checks that the line can be undone at all.
  EXPECT_EQ(errlog::UnescapeControls(lines[1]), text);
  log.SetSubErrInf("GetFile", "step\rwith CR", Failure(53, forged));
  EXPECT_EQ(log.LastErr(), text);
  EXPECT_NE(log.LastErr().find("\r\n2020-01-01"), std::string::npos) << "LastErr is not escaped";
}

// Covers a path that was never worked out, a folder that does not exist and a folder path that
// names a file. In each case the print must return normally and leave the earlier LastErr as it
// was, so a caller learns nothing of the lost entry from it.
TEST_F(KolLogFile, AnAppendThatCannotBeMadeIsSwallowed) {
  struct Case {
    const char* name;
    std::string dir;
    bool refresh;
  } cases[] = {
      {"no refresh, empty path", dir_.string(), false},
      {"missing folder", (dir_ / "missing").string(), true},
      {"folder is a file", (dir_ / "file").string(), true},
  };
  // Must exist before the loop, because the third case uses this file as its folder.
  tmp_.Put("file", "x");
  for (const Case& c : cases) {
    KolLog log;
    log.Init("C", c.dir, "T");
    if (c.refresh) log.RefreshFilePath();
    log.SetSubErrInf("Before", "", Failure(5));
    const std::string before = log.LastErr();
    log.PrintSubErrInf("A", "", Failure(53));
    EXPECT_EQ(log.LastErr(), before) << c.name;
  }
  // The listing is recursive and includes folders, so it would also show a "missing" folder
  // created along the way.
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"file"}) << "no file may be created";
  EXPECT_EQ(tmp_.Get("file"), "x");
}

// The two worked examples, byte for byte.
TEST(KolLogTemplates, WorkedExamples) {
  // No Init is needed, because the class name, folder and title play no part in the templates.
  KolLog log;
  EXPECT_EQ(log.GetFuncDemo("FileExists", "FileSpec As String"),
            "Public Function FileExists(FileSpec As String) As String\r\n"
            "\tDim strStepName As String\r\n"
            "\tOn Error GoTo ErrOcc:\r\n"
            "\tFileExists = \"OK\"\r\n"
            "\tOn Error GoTo 0\r\n"
            "\tExit Function\r\n"
            "ErrOcc:\r\n"
            "\tFileExists = moKolLog.GetSubErrInf(\"FileExists\",strStepName,Err)\r\n"
            "\tOn Error GoTo 0\r\n"
            "End Function\r\n");
  // Unlike the function form, which returns "OK" or the error text, the Sub form clears the log's
  // error on success and records it on failure.
  EXPECT_EQ(log.GetSubDemo("MoveFile", "Source As String, Destination As String"),
            "Public Sub MoveFile(Source As String, Destination As String)\r\n"
            "\tDim strStepName As String\r\n"
            "\tOn Error GoTo ErrOcc:\r\n"
            "\tmoKolLog.ClearErr\r\n"
            "\tOn Error GoTo 0\r\n"
            "\tExit Sub\r\n"
            "ErrOcc:\r\n"
            "\tmoKolLog.SetSubErrInf(\"MoveFile\",strStepName,Err)\r\n"
            "\tOn Error GoTo 0\r\n"
            "End Sub\r\n");
}

// The search goes on one character after each match, so overlapping matches would count too; CR LF
// cannot overlap itself.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Name and parameters are pasted in without quoting or trimming: the quote in Q"x and the spaces
// around Spaced must appear unchanged in the generated code.
TEST(KolLogTemplates, ArgumentsAreInsertedVerbatim) {
  struct Case {
    std::string name;
    std::string para;
  } cases[] = {
      {"", ""},
      {"Q\"x", "a As String, b As Long"},
      {" Spaced ", "a,\r\n b"},
  };
  KolLog log;
  log.Init("Ignored", "d", "t");
  for (const Case& c : cases) {
    const std::string func = log.GetFuncDemo(c.name, c.para);
    const std::string sub = log.GetSubDemo(c.name, c.para);
    // With position 0, rfind can match only at the very start, so a result of 0 means that the
    // text begins with this line.
    EXPECT_EQ(func.rfind("Public Function " + c.name + "(" + c.para + ") As String\r\n", 0), 0u);
    EXPECT_EQ(sub.rfind("Public Sub " + c.name + "(" + c.para + ")\r\n", 0), 0u);
    EXPECT_NE(func.find("\t" + c.name + " = moKolLog.GetSubErrInf(\"" + c.name +
                        "\",strStepName,Err)\r\n"),
              std::string::npos);
    EXPECT_NE(sub.find("\tmoKolLog.SetSubErrInf(\"" + c.name + "\",strStepName,Err)\r\n"),
              std::string::npos);
    const size_t own = Count(c.para, "\r\n");
    // Each template has ten lines of its own. The third case's parameters hold one CR LF, so 11
    // are expected there.
    EXPECT_EQ(Count(func, "\r\n"), 10u + own);
    EXPECT_EQ(Count(sub, "\r\n"), 10u + own);
    // "End Function" is 12 characters and CR LF adds 2, giving 14; "End Sub" gives 7 + 2 = 9.
    EXPECT_EQ(func.substr(func.size() - 14), "End Function\r\n");
    EXPECT_EQ(sub.substr(sub.size() - 9), "End Sub\r\n");
  }
  EXPECT_EQ(log.GetFuncDemo("", "").substr(0, 30), "Public Function () As String\r\n");
  // Making templates records no error.
  EXPECT_EQ(log.LastErr(), "");
}

}  // namespace
