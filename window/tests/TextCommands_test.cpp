// CreateFolder, Read File and Write File.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/core/StreamText.h"
#include "window/Texts.h"
#include "window/tests/Scripted.h"

namespace {

using zelkarin::Item;
using zk_test::InputBoxCall;
using zk_test::MsgBoxCall;
using zk_test::Reply;
using zk_test::ScriptedStream;

// The expected prompts are spelled out as literals, so a changed prompt in a command fails the
// comparisons below.
const std::string kFilePrompt = "输入文件路径";
const std::string kFolderPrompt = "输入目录路径";

// Runs each test with goFS over the recording component instead of the real file system. A path
// opens only when the test has added a stream for it, and a folder exists only when the test has
// added it.
class TextCommands : public zk_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Must come after the base SetUp: FormLoad puts goFS over the host's component, and UseFake
    // then replaces that.
    fake = UseFake();
  }
  // The same object that goFS works on, so what a test adds here is what the commands find, and
  // what they open is recorded here.
  std::shared_ptr<zk_test::RecordingFileSystem> fake;
};

// --- CreateFolder ---------------------------------------------------------

TEST_F(TextCommands, CreateFolderWritesOkOrTheFacadesErrorAndNeverAMessage) {
  fake->AddFolder("/made", "made");
  struct Case {
    Reply reply;
    std::string box;
  };
  const Case cases[] = {
      {Reply::Type("/made"), "CreateFolder:\tOK\r\n"},
      {Reply::Type("/not/made"),
       "CreateFolder:\tpFileSystemObject.CreateFolder[FS.GetFolder]Path not found\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.text);
    window.text = "typed";
    window.inputs.clear();
    Run(Item::CreateFolder, c.reply);
    EXPECT_EQ(window.inputs, (std::vector<InputBoxCall>{{kFolderPrompt, "CreateFolder",
                                                         zelkarin::CreateFolderDefault()}}));
    EXPECT_EQ(window.text, c.box);
    EXPECT_TRUE(window.messages.empty());
  }
}

TEST_F(TextCommands, CreateFolderCancelledShowsWhatTheFacadeLeft) {
  Run(Item::CreateFolder, Reply::Cancelled());
  ASSERT_FALSE(modZelkarin::goFS->LastErr().empty());
  EXPECT_EQ(window.text,
            "CreateFolder:\t" + zelkarin::Visible(modZelkarin::goFS->LastErr()) + "\r\n");
  EXPECT_TRUE(window.messages.empty());
}

// --- The defaults, in the host's form --------------------------------------

TEST_F(TextCommands, TheDefaultsAreInTheHostsForm) {
  // The program's folder is known only at run time, so the expected texts that depend on it are
  // built from it here.
  const std::string app = platform::AppPath();
  struct Case {
    Item item;
    std::string prompt;
    std::string defaultText;
  };
  const Case cases[] = {
#ifdef _WIN32
      {Item::CreateFolder, kFolderPrompt, "c:\\temp\\a\\b\\c"},
      {Item::WriteFile, kFilePrompt, "c:\\temp\\TestTarvisk.txt"},
      {Item::ReadFile, kFilePrompt, app + "\\README.cmd"},
#else
      {Item::CreateFolder, kFolderPrompt, "/tmp/a/b/c"},
      {Item::WriteFile, kFilePrompt, "/tmp/TestTarvisk.txt"},
      {Item::ReadFile, kFilePrompt, app + "/README.cmd"},
#endif
      {Item::GetFolder, kFolderPrompt, app},
      {Item::FolderExists, kFolderPrompt, app},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zelkarin::ItemName(c.item));
    window.inputs.clear();
    // Cancelling is enough, as only the recorded dialog matters here. What a command then writes
    // or tells is left unchecked, and Read File, for one, does show a message after a cancel.
    Run(c.item, Reply::Cancelled());
    // An ASSERT, because the next two lines index the first call.
    ASSERT_EQ(window.inputs.size(), 1u);
    EXPECT_EQ(window.inputs[0].prompt, c.prompt);
    EXPECT_EQ(window.inputs[0].defaultText, c.defaultText);
  }
}

// --- Read File ------------------------------------------------------------

TEST_F(TextCommands, ReadFileOpensForReadingAndCreatesAndAppendsEveryLine) {
  const std::string readme = platform::AppPath() + platform::kPathSeparator + "README.cmd";
  // The stream is registered under the very path that the dialog offers, so accepting the default
  // opens it.
  auto s = fake->AddStream(readme);
  // The empty line in the middle must still give its own line end, which is why the expected box
  // has two in a row after "first".
  s->lines = {"first", "", "third"};
  window.text = "typed\r\n";
  Run(Item::ReadFile, Reply::Default());
  EXPECT_EQ(window.inputs, (std::vector<InputBoxCall>{{kFilePrompt, "Read File", readme}}));
  // Mode 1 is reading, and true asks for a missing file to be created; Write File opens with mode
  // 2.
  EXPECT_EQ(fake->Opens(), (std::vector<zk_test::Open>{{readme, 1, true}}));
  EXPECT_EQ(window.text, "typed\r\nfirst\r\n\r\nthird\r\n");
  EXPECT_EQ(s->closes, 1);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(TextCommands, ReadFileYieldsOnceAfterEachLine) {
  auto s = fake->AddStream("/f");
  s->lines = {"a", "b", "c", "d"};
  std::vector<std::string> seen;  // the box as each pass of the pump finds it
  // Replaces the pump that SetUp installed, while the limit on runaway reads stays in force. Four
  // lines must give four snapshots, each one line longer; a pass before the first line or a second
  // one after the last would add a snapshot and fail the comparison.
  CountPumps([&](int) { seen.push_back(window.text); });
  Run(Item::ReadFile, Reply::Type("/f"));
  EXPECT_EQ(seen, (std::vector<std::string>{"a\r\n", "a\r\nb\r\n", "a\r\nb\r\nc\r\n",
                                            "a\r\nb\r\nc\r\nd\r\n"}));
}

// A read that fails half-way ends the loop: the lines read so far stay,
// the stream is closed, and then the failure is told.
TEST_F(TextCommands, AReadThatFailsMidFileEndsTheReadAndIsToldAfterClosing) {
  struct Case {
    const char* what;
    size_t failAfter;
    decltype(ScriptedStream::failIn) failIn;
    std::string box;
  };
  // failAfter is the number of lines delivered before the failure: with 2, "one" and "two" reach
  // the box and "three" does not; with 0 the typed text stays as it was. "one" follows "typed "
  // directly, as no line end is put before the first line.
  const Case cases[] = {
      {"ReadLine fails at the third line", 2, ScriptedStream::InReadLine, "typed one\r\ntwo\r\n"},
      {"AtEndOfStream fails before the third", 2, ScriptedStream::InAtEndOfStream,
       "typed one\r\ntwo\r\n"},
      {"the first read fails", 0, ScriptedStream::InReadLine, "typed "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = fake->AddStream("/f");
    s->lines = {"one", "two", "three", "four"};
    s->failAfter = c.failAfter;
    s->failIn = c.failIn;
    s->readFailure = platform::Failure(platform::err::kPathFileAccess, "the disk went away");
    // No close count can be -1, so the check below also fails when no message was shown at all.
    int closesWhenTold = -1;
    window.messages.clear();
    // Takes the close count at the moment the message appears. Looking at it after Run could not
    // tell a close before the message from one after it.
    window.onMessage = [&] { closesWhenTold = s->closes; };
    window.text = "typed ";
    Run(Item::ReadFile, Reply::Type("/f"));
    EXPECT_EQ(window.text, c.box);
    EXPECT_EQ(window.messages, (std::vector<MsgBoxCall>{{"the disk went away", "Read File"}}));
    EXPECT_EQ(closesWhenTold, 1);
  }
}

TEST_F(TextCommands, ClosingTheWindowStopsAReadThatYields) {
  auto s = fake->AddStream("/endless");
  s->endless = true;
  // Pass 3 comes after the third line is in the box, so the read must notice the close before it
  // adds a fourth. The stream never ends by itself: a read that ignored the close would go on
  // until kRunaway fails the test.
  CountPumps([&](int pass) {
    if (pass == 3) window.closing = true;
  });
  Run(Item::ReadFile, Reply::Type("/endless"));
  EXPECT_EQ(window.text, "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(s->closes, 1);
  EXPECT_TRUE(window.messages.empty());
}

// From the close on, nothing is shown: not the read's failure, not a
// failure at the command's edge.
TEST_F(TextCommands, ClosingDuringAReadThatThenFailsShowsNothing) {
  struct Case {
    const char* what;
    bool readFails, closeFails;
  };
  for (const Case& c :
       {Case{"a read that fails", true, false}, Case{"a CloseObj that fails", false, true}}) {
    SCOPED_TRACE(c.what);
    auto s = fake->AddStream("/f");
    s->lines = {"one", "two", "three"};
    if (c.readFails) {
      s->failAfter = 1;
      s->readFailure = platform::Failure(platform::err::kPathFileAccess);
    }
    if (c.closeFails) s->closeFailure = platform::Failure(platform::err::kPathFileAccess);
    window.closing = false;
    window.text.clear();
    CountPumps([&](int) { window.closing = true; });
    Run(Item::ReadFile, Reply::Type("/f"));
    EXPECT_EQ(window.text, "one\r\n");
    EXPECT_TRUE(window.messages.empty());
  }
}

TEST_F(TextCommands, ACommandRunBetweenTwoLinesReplacesTheBoxAndTheReadGoesOn) {
  auto s = fake->AddStream("/f");
  s->lines = {"one", "two", "three"};
  // The inner Run works because the outer command has already taken its own reply before it reads
  // the first line. Only pass 1 starts it; the FileExists result then replaces "one", and the read
  // appends "two" and "three" behind it.
  CountPumps([&](int pass) {
    if (pass == 1) Run(Item::FileExists, Reply::Type("/none"));
  });
  Run(Item::ReadFile, Reply::Type("/f"));
  EXPECT_EQ(window.text, "FileExists:\tFalse\r\ntwo\r\nthree\r\n");
}

// A line longer than kPieceBytes goes to the window in pieces, each cut
// between two characters and after a blank where one is near, with a pass
// of the event loop between two of them; the pieces join into the line.
TEST_F(TextCommands, ALongLineGoesToTheWindowInPiecesWithPassesBetween) {
  using zelkarin::kPieceBytes;
  std::string letters, emoji, words;
  for (std::size_t i = 0; i < 300000; ++i) letters += static_cast<char>('a' + i % 26);
  emoji = "x";  // so that the four-byte characters straddle every boundary
  for (int i = 0; i < 30000; ++i) emoji += "\xF0\x9F\x98\x80";
  for (int i = 0; i < 30000; ++i) words += "word" + std::to_string(i % 1000) + " ";
  const std::string atLimit(kPieceBytes, 'l');
  struct Case {
    const char* what;
    std::string line;
  };
  const Case cases[] = {
      {"no break point", letters},  {"characters of four bytes", emoji}, {"words", words},
      {"exactly a piece", atLimit}, {"one byte more", atLimit + "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = fake->AddStream("/long");
    s->lines = {"before", c.line, "after"};
    window.text.clear();
    window.readPieces.clear();
    pumps = 0;
    Run(Item::ReadFile, Reply::Type("/long"));
    EXPECT_EQ(window.text, "before\r\n" + c.line + "\r\nafter\r\n");
    const std::size_t pieces = window.readPieces.size() - 2;
    EXPECT_EQ(pumps, static_cast<int>(pieces) + 2) << "a pass after each piece and each line";
    for (std::size_t i = 1; i + 1 < window.readPieces.size(); ++i) {
      const std::string& p = window.readPieces[i];
      const bool last = i + 2 == window.readPieces.size();
      EXPECT_LE(p.size(), kPieceBytes + (last ? 2 : 0)) << "piece " << i;
      ASSERT_FALSE(p.empty());
      EXPECT_NE(static_cast<unsigned char>(p.front()) & 0xC0, 0x80)
          << "piece " << i << " starts inside a character";
      if (!last && c.line.find(' ') != std::string::npos) {
        EXPECT_EQ(p.back(), ' ') << "piece " << i;
      }
    }
    if (c.line.size() > kPieceBytes) {
      EXPECT_GT(pieces, 1u);
      for (std::size_t i = 1; i + 2 < window.readPieces.size(); ++i)
        EXPECT_GE(window.readPieces[i].size(), kPieceBytes - 256) << "a piece cut short: " << i;
    } else {
      EXPECT_EQ(pieces, 1u);
    }
  }
}

TEST_F(TextCommands, ClosingInTheMiddleOfALongLineEndsTheReadAtTheNextPass) {
  auto s = fake->AddStream("/long");
  s->lines = {"before", std::string(300000, 'z'), "after"};
  CountPumps([&](int pass) {
    if (pass == 3) window.closing = true;  // after "before" and two pieces of the line
  });
  Run(Item::ReadFile, Reply::Type("/long"));
  EXPECT_EQ(pumps, 3) << "passes after the close";
  EXPECT_EQ(s->closes, 1);
  // The letters offer no break point, so both pieces are full. The line was cut off, so no line
  // end follows them.
  EXPECT_EQ(window.text, "before\r\n" + std::string(2 * zelkarin::kPieceBytes, 'z'));
  EXPECT_TRUE(window.messages.empty());
}

// --- Write File -----------------------------------------------------------

TEST_F(TextCommands, WriteFileWritesTheTestTextAndSaysOk) {
  auto s = fake->AddStream("/w.txt");
  window.text = "typed";
  Run(Item::WriteFile, Reply::Type("/w.txt"));
  EXPECT_EQ(window.inputs,
            (std::vector<InputBoxCall>{{kFilePrompt, "Write File", zelkarin::WriteFileDefault()}}));
  EXPECT_EQ(fake->Opens(), (std::vector<zk_test::Open>{{"/w.txt", 2, true}}));
  EXPECT_EQ(s->written, "WriteLine\r\n\r\n\r\nWriteStr");
  EXPECT_EQ(s->closes, 1);
  EXPECT_EQ(window.text, "True:/w.txt OK");
  EXPECT_TRUE(window.messages.empty());
}

// The success text begins with the item's enabled state as it reads then.
TEST_F(TextCommands, WriteFileTellsTheItemsEnabledState) {
  fake->AddStream("/w.txt");
  // RunCommand calls the command directly, so it runs although its item is disabled; the state
  // only changes the word in the text.
  window.enabled[Item::WriteFile] = false;
  Run(Item::WriteFile, Reply::Type("/w.txt"));
  EXPECT_EQ(window.text, "False:/w.txt OK");
}

TEST_F(TextCommands, AWriteOrCloseThatFailsIsToldInsteadOfOk) {
  using platform::Failure;
  struct Case {
    const char* what;
    // Pointers to members let the table say which of the stream's failures to set for a case.
    std::optional<Failure> ScriptedStream::*first;
    std::optional<Failure> ScriptedStream::*second;  // or nullptr
    std::string message;
  };
  // In the last case the write fails with "Disk full" and the close with another error; the first
  // failure is the one told, and the second must not replace it.
  const Case cases[] = {
      {"WriteLine", &ScriptedStream::writeLineFailure, nullptr, "Disk full"},
      {"WriteBlankLines", &ScriptedStream::blankLinesFailure, nullptr, "Disk full"},
      {"WriteStr", &ScriptedStream::writeFailure, nullptr, "Disk full"},
      {"CloseObj", &ScriptedStream::closeFailure, nullptr, "Disk full"},
      {"WriteStr, then CloseObj", &ScriptedStream::writeFailure, &ScriptedStream::closeFailure,
       "Disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = fake->AddStream("/w.txt");
    (*s).*c.first = Failure(platform::err::kDiskFull);
    if (c.second) (*s).*c.second = Failure(platform::err::kPathFileAccess);
    window.text = "typed";
    window.messages.clear();
    Run(Item::WriteFile, Reply::Type("/w.txt"));
    EXPECT_EQ(window.messages, (std::vector<MsgBoxCall>{{c.message, "Write File"}}));
    EXPECT_EQ(window.text, "typed");
    // A failed write still closes the stream, and a failed close is not tried again.
    EXPECT_EQ(s->closes, 1);
  }
}

// The path that Write File confirms is a value: its control characters
// show as escapes, so the one line stays one line.
TEST_F(TextCommands, WriteFileShowsAPathWithLineEndsOnItsOneLine) {
  // The file is opened under the raw path and only the text shown is escaped. LF and CR become a
  // backslash and a letter, while the tab is expected to stay a tab.
  const std::string forged = "/w\nCreateFolder:\tOK\r.txt";
  fake->AddStream(forged);
  Run(Item::WriteFile, Reply::Type(forged));
  EXPECT_EQ(window.text, "True:/w\\nCreateFolder:\tOK\\r.txt OK");
  EXPECT_TRUE(window.messages.empty());
}

// --- Opening fails --------------------------------------------------------

TEST_F(TextCommands, AFileThatCannotBeOpenedIsToldWithTheFacadesError) {
  struct Case {
    Item item;
    const char* title;
    Reply reply;
  };
  // Cancelling does not stop these commands: the empty reply goes on to the open as a path, and
  // the open's failure is what the user sees.
  const Case cases[] = {
      {Item::ReadFile, "Read File", Reply::Type("/missing/f")},
      {Item::ReadFile, "Read File", Reply::Cancelled()},
      {Item::WriteFile, "Write File", Reply::Type("/missing/f")},
      {Item::WriteFile, "Write File", Reply::Cancelled()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << zelkarin::ItemName(c.item) << " " << c.reply.text);
    window.text = "typed";
    window.messages.clear();
    // Drops the calls of the case before, so that exactly one open is counted for this one.
    fake->calls.clear();
    Run(c.item, c.reply);
    ASSERT_EQ(fake->Opens().size(), 1u);
    EXPECT_EQ(fake->Opens()[0].path, c.reply.text);
    EXPECT_EQ(window.messages,
              (std::vector<MsgBoxCall>{
                  {"pFileSystemObject.OpenTextFile[FS.OpenTextFile]File not found", c.title}}));
    EXPECT_EQ(window.text, "typed");
  }
}

// --- Over the host's component and real files ------------------------------

class TextCommandsOnDisk : public zk_test::DiskCommandTest {};

TEST_F(TextCommandsOnDisk, ReadFileAppendsToTypedTextEveryTimeItRuns) {
  // Mixes a bare LF, a CR LF, an empty line and a last line without an end; in the box they all
  // end with "\r\n". The typed text has no line end, so the first line joins it as "typedone".
  dir.Put("in.txt", "one\ntwo\r\n\nlast without end");
  window.text = "typed";
  Run(Item::ReadFile, Reply::Type(PathOf("in.txt")));
  const std::string once = "one\r\ntwo\r\n\r\nlast without end\r\n";
  EXPECT_EQ(window.text, "typed" + once);
  Run(Item::ReadFile, Reply::Type(PathOf("in.txt")));
  EXPECT_EQ(window.text, "typed" + once + once);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(TextCommandsOnDisk, ReadFileOfTheDefaultShowsTheReadme) {
  const std::string bytes = zk_test::ReadFile(zelkarin::ReadFileDefault());
  ASSERT_FALSE(bytes.empty());
  // Splits the file by hand to get the expected text independently of the stream: LF ends a line
  // and one CR before it is dropped, so "a\r\nb" gives "a" and "b".
  std::string expected;
  std::size_t from = 0;
  for (std::size_t lf; (lf = bytes.find('\n', from)) != std::string::npos; from = lf + 1) {
    std::string line = bytes.substr(from, lf - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    expected += line + "\r\n";
  }
  // A file that ends with LF leaves nothing here, so no empty line is added for it.
  if (from < bytes.size()) expected += bytes.substr(from) + "\r\n";
  Run(Item::ReadFile, Reply::Default());
  EXPECT_EQ(window.text, expected);
}

TEST_F(TextCommandsOnDisk, ReadFileOfAMissingOrEmptyFileAppendsNothingAndCreatesIt) {
  dir.Put("empty.txt", "");
  for (const char* name : {"empty.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    window.text = "typed";
    Run(Item::ReadFile, Reply::Type(PathOf(name)));
    EXPECT_EQ(window.text, "typed");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(zk_test::ReadFile(PathOf(name)), "");
  }
}

TEST_F(TextCommandsOnDisk, ReadFileOfAFolderIsToldWithTheFacadesError) {
  window.text = "typed";
  Run(Item::ReadFile, Reply::Type(dir.Path()));
  ASSERT_EQ(window.messages.size(), 1u);
  // Only the beginning is compared; the error text after it is left open.
  EXPECT_EQ(window.messages[0].text.rfind("pFileSystemObject.OpenTextFile[FS.OpenTextFile]", 0), 0u)
      << window.messages[0].text;
  EXPECT_EQ(window.messages[0].title, "Read File");
  EXPECT_EQ(window.text, "typed");
}

// A line past the stream's bound ends the read as a failed read does: the
// lines before it stay, the failure is told, nothing of the long line is
// shown. A file without a single line break, however large, costs one
// bounded read (here a sparse file of 512 MiB).
TEST_F(TextCommandsOnDisk, ALinePastTheBoundIsToldAsOutOfMemory) {
  // The longest line the stream hands out; the first case has one byte more.
  constexpr std::size_t kMax = platform::stream::kMaxLineBytes;
  struct Case {
    const char* what;
    std::string name;
    std::uintmax_t size;  // made sparse after its first line, when not 0
    std::string before;
  };
  // The first case has a good line before the long one, to show that it stays. The second has no
  // line at all before the failure, so only the typed text remains.
  const Case cases[] = {
      {"one byte past", "past.txt", 0, "first"},
      {"512 MiB without a line break", "huge.bin", std::uintmax_t{512} << 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.size == 0) {
      dir.Put(c.name, c.before + "\n" + std::string(kMax + 1, 'p') + "\nafter\n");
    } else {
      dir.Put(c.name, "");
      // PathOf gives UTF-8, which a path made from a plain string would read in the ANSI code page
      // on Windows. The bytes added by growing the file are zeros, so it holds no line break.
      std::filesystem::resize_file(std::filesystem::u8path(PathOf(c.name)), c.size);
    }
    window.text = "typed\r\n";
    window.messages.clear();
    Run(Item::ReadFile, Reply::Type(PathOf(c.name)));
    EXPECT_EQ(window.text, "typed\r\n" + (c.before.empty() ? "" : c.before + "\r\n"));
    EXPECT_EQ(window.messages, (std::vector<MsgBoxCall>{{"Out of memory", "Read File"}}));
  }
}

TEST_F(TextCommandsOnDisk, WriteFileReplacesTheFileWithTheTestText) {
  // Longer than the 23 bytes of the test text, so writing over the file without emptying it first
  // would leave some z's at the end.
  dir.Put("out.txt", std::string(100, 'z'));
  Run(Item::WriteFile, Reply::Type(PathOf("out.txt")));
  EXPECT_EQ(zk_test::ReadFile(PathOf("out.txt")), "WriteLine\r\n\r\n\r\nWriteStr");
  EXPECT_EQ(window.text, "True:" + zelkarin::Visible(PathOf("out.txt")) + " OK");
  EXPECT_TRUE(window.messages.empty());
}

#ifndef _WIN32
// A device is no text file: the stream refuses it when opening, so Write
// File on /dev/full tells the refusal, not a full disk.
TEST_F(TextCommandsOnDisk, WriteFileOnADeviceTellsTheRefusal) {
  window.text = "typed";
  Run(Item::WriteFile, Reply::Type("/dev/full"));
  EXPECT_EQ(window.messages,
            (std::vector<MsgBoxCall>{
                {"pFileSystemObject.OpenTextFile[FS.OpenTextFile]File not found", "Write File"}}));
  EXPECT_EQ(window.text, "typed");
}
#endif

TEST_F(TextCommandsOnDisk, CreateFolderMakesTheWholeChain) {
  const std::string sep(1, zk_test::TempFolder::kSeparator);
  const std::string chain = PathOf("a" + sep + "b" + sep + "c");
  // Both runs must say the same, and the box must hold only one result line after the second run,
  // not two.
  for (int run = 0; run < 2; ++run) {  // the second time every level exists
    SCOPED_TRACE(run);
    Run(Item::CreateFolder, Reply::Type(chain));
    EXPECT_EQ(window.text, "CreateFolder:\tOK\r\n");
    EXPECT_TRUE(modZelkarin::goFS->FolderExists(chain));
  }
}

}  // namespace
