// CreateFolder, Read File and Write File.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host/AppInfo.h"
#include "testsupport/SmallDisk.h"
#include "window/qt/QtTexts.h"
#include "window/qt/tests/Scripted.h"

namespace {

namespace fs = std::filesystem;
using zelkarin::MsgIcon;
using zk_test::Answer;
using zk_test::InputCall;
using zk_test::MsgCall;
using zk_test::ScriptedStream;

const QString kFilePrompt = QStringLiteral("输入文件路径");
const QString kFolderPrompt = QStringLiteral("输入目录路径");

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

MsgCall Critical(const QString& text, const char* title) {
  return {text, MsgIcon::Critical, QString::fromLatin1(title)};
}

class TextCommands : public zk_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fake = UseFake();
    CountPumps();
  }
  // Counts the passes through the event pump; `onPass` runs in each. A
  // read that never ends is failed and stopped (a failure thrown out of the
  // pump ends any loop), so that the test fails instead of hanging.
  void CountPumps(std::function<void(int)> onPass = {}) {
    platform::SetEventPump([this, onPass] {
      ++pumps;
      if (onPass) onPass(pumps);
      if (pumps >= kRunaway) {
        ADD_FAILURE() << "a read that does not end";
        platform::Raise(platform::err::kProgram, "runaway read");
      }
    });
  }
  static constexpr int kRunaway = 10000;
  std::shared_ptr<zk_test::RecordingFileSystem> fake;
  int pumps = 0;
};

// --- CreateFolder ---------------------------------------------------------

TEST_F(TextCommands, CreateFolderWritesOkOrTheFacadesErrorAndNeverAMessage) {
  fake->AddFolder("/made", "made");
  struct Case {
    Answer answer;
    QString box;
  };
  const Case cases[] = {
      {Answer::Type("/made"), "CreateFolder:\tOK\r\n"},
      {Answer::Type("/not/made"),
       "CreateFolder:\tpFileSystemObject.CreateFolder[FS.GetFolder]Path not found\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.text.toStdString());
    Type("typed");
    dialogs.inputs.clear();
    Run("mnupFileSystemObject_CreateFolder", c.answer);
    EXPECT_EQ(dialogs.inputs,
              (std::vector<InputCall>{{kFolderPrompt, "CreateFolder", "/tmp/a/b/c"}}));
    EXPECT_EQ(form->Text(), c.box);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(TextCommands, CreateFolderCancelledShowsWhatTheFacadeLeft) {
  Run("mnupFileSystemObject_CreateFolder", Answer::Cancelled());
  ASSERT_FALSE(modZelkarin::goFS->LastErr().empty());
  EXPECT_EQ(form->Text(),
            "CreateFolder:\t" + zelkarin::FromStd(modZelkarin::goFS->LastErr()) + "\r\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

// --- Read File ------------------------------------------------------------

TEST_F(TextCommands, ReadFileOpensForReadingAndCreatesAndAppendsEveryLine) {
  const std::string readme = platform::AppPath() + platform::kPathSeparator + "README.cmd";
  auto s = fake->AddStream(readme);
  s->lines = {"first", "", "third"};
  Type("typed\n");
  Run("mnupTextStream_ReadFile", Answer::Default());
  EXPECT_EQ(dialogs.inputs,
            (std::vector<InputCall>{{kFilePrompt, "Read File", zelkarin::FromStd(readme)}}));
  EXPECT_EQ(fake->Opens(), (std::vector<zk_test::Open>{{readme, 1, true}}));
  EXPECT_EQ(form->Text(), "typed\r\nfirst\r\n\r\nthird\r\n");
  EXPECT_EQ(s->closes, 1);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextCommands, ReadFileYieldsOnceAfterEachLine) {
  auto s = fake->AddStream("/f");
  s->lines = {"a", "b", "c", "d"};
  QStringList seen;  // the box as each pass of the pump finds it
  CountPumps([&](int) { seen << form->Text(); });
  Run("mnupTextStream_ReadFile", Answer::Type("/f"));
  EXPECT_EQ(seen, (QStringList{"a\r\n", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\nd\r\n"}));
}

// A read that fails half-way ends the loop: the lines read so far stay,
// the stream is closed, and then the failure is told.
TEST_F(TextCommands, AReadThatFailsMidFileEndsTheReadAndIsToldAfterClosing) {
  struct Case {
    const char* what;
    size_t failAfter;
    decltype(ScriptedStream::failIn) failIn;
    QString box;
  };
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
    int closesWhenTold = -1;
    dialogs.messages.clear();
    dialogs.onMessage = [&] { closesWhenTold = s->closes; };
    Type("typed ");
    Run("mnupTextStream_ReadFile", Answer::Type("/f"));
    EXPECT_EQ(form->Text(), c.box);
    EXPECT_EQ(dialogs.messages, std::vector<MsgCall>{Critical("the disk went away", "Read File")});
    EXPECT_EQ(closesWhenTold, 1);
  }
}

TEST_F(TextCommands, ClosingTheWindowStopsAReadThatYields) {
  form->show();
  auto s = fake->AddStream("/endless");
  s->endless = true;
  CountPumps([&](int pass) {
    if (pass == 3) form->close();
  });
  Run("mnupTextStream_ReadFile", Answer::Type("/endless"));
  EXPECT_EQ(form->Text(), "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(s->closes, 1);
  EXPECT_TRUE(form->IsClosing());
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextCommands, ClosingDuringAReadThatThenFailsShowsNothing) {
  form->show();
  auto s = fake->AddStream("/f");
  s->lines = {"one", "two"};
  s->closeFailure = platform::Failure(platform::err::kPathFileAccess);
  CountPumps([&](int) { form->close(); });
  Run("mnupTextStream_ReadFile", Answer::Type("/f"));
  EXPECT_EQ(form->Text(), "one\r\n");
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextCommands, ACommandRunBetweenTwoLinesReplacesTheBoxAndTheReadGoesOn) {
  auto s = fake->AddStream("/f");
  s->lines = {"one", "two", "three"};
  CountPumps([&](int pass) {
    if (pass == 1) Run("mnupFileSystemObject_FileExists", Answer::Type("/none"));
  });
  Run("mnupTextStream_ReadFile", Answer::Type("/f"));
  EXPECT_EQ(form->Text(), "FileExists:\tFalse\r\ntwo\r\nthree\r\n");
}

// Each line is added at the end of the box; what the box held is never
// taken out and put back, so a long file costs time in proportion to it.
TEST_F(TextCommands, ReadFileAddsAtTheEndWithoutRewritingTheBox) {
  auto s = fake->AddStream("/f");
  for (int i = 0; i < 200; ++i) s->lines.push_back("line " + std::to_string(i));
  Type(QString(5000, 'x'));
  int removed = 0, added = 0;
  QObject::connect(Box()->document(), &QTextDocument::contentsChange,
                   [&](int, int charsRemoved, int charsAdded) {
                     removed += charsRemoved;
                     added += charsAdded;
                   });
  Run("mnupTextStream_ReadFile", Answer::Type("/f"));
  EXPECT_EQ(removed, 0);
  int expected = 0;
  for (const std::string& l : s->lines) expected += static_cast<int>(l.size()) + 1;
  EXPECT_EQ(added, expected);
}

// Read File hands its lines to the box in batches; whatever runs in a pass
// of the event loop (here a timer, as a paint or another command would) must
// still find in the box itself every line read so far.
TEST_F(TextCommands, EveryPassOfTheEventLoopFindsTheLinesReadSoFarInTheBox) {
  auto s = fake->AddStream("/f");
  const int lines = 1300;  // more than one batch, and a part of one
  for (int i = 0; i < lines; ++i) s->lines.push_back("line " + std::to_string(i));
  int passes = 0, wrong = 0;
  CountPumps([&](int pass) {
    QTimer::singleShot(0, [&, pass] {
      ++passes;
      if (Box()->document()->blockCount() - 1 != pass) ++wrong;
    });
    QCoreApplication::processEvents();
  });
  Run("mnupTextStream_ReadFile", Answer::Type("/f"));
  EXPECT_EQ(passes, lines);
  EXPECT_EQ(wrong, 0) << "passes that found the box behind the read";
  QString expected;
  for (const std::string& l : s->lines) expected += QString::fromStdString(l) + "\n";
  EXPECT_EQ(Box()->toPlainText(), expected);  // the widget itself, in order
}

// A line without a break point is laid out by Qt as one paragraph, at a
// cost that grows with the square of its length (a 10 MB line held the
// window for minutes). Read File puts such a line into the box in pieces of
// a bounded length, passing the event loop between two pieces: what the
// commands read back is the line unchanged, and a close in the middle of
// the line ends the read at once.
class LongLines : public TextCommands {
 protected:
  static constexpr int kLength = 300000;
  void SetUp() override {
    TextCommands::SetUp();
    line.reserve(kLength);
    for (int i = 0; i < kLength; ++i) line += static_cast<char>('a' + i % 26);
    auto s = fake->AddStream("/long");
    s->lines = {"before", line, "after"};
    stream = s;
  }
  int LongestBlock() const {
    int longest = 0;
    for (QTextBlock b = Box()->document()->begin(); b.isValid(); b = b.next())
      longest = std::max(longest, b.length());
    return longest;
  }
  std::string line;
  std::shared_ptr<zk_test::ScriptedStream> stream;
};

TEST_F(LongLines, ALongLineGoesInByPiecesWithEventLoopPassesBetweenAndReadsBackWhole) {
  Type("typed\n");
  Run("mnupTextStream_ReadFile", Answer::Type("/long"));
  EXPECT_EQ(form->Text(), "typed\r\nbefore\r\n" + zelkarin::FromStd(line) + "\r\nafter\r\n");
  EXPECT_GE(pumps, 2 + kLength / 65536) << "passes of the event loop during the read";
  EXPECT_LE(LongestBlock(), 65536) << "the longest paragraph Qt must lay out at once";
  EXPECT_TRUE(dialogs.messages.empty());

  // The pieces are the box's own: another command replaces them, and a
  // second read appends the line again, whole.
  Run("mnupFileSystemObject_FileExists", Answer::Type("/none"));
  EXPECT_EQ(form->Text(), "FileExists:\tFalse\r\n");
  stream->next = 1;
  Run("mnupTextStream_ReadFile", Answer::Type("/long"));
  EXPECT_EQ(form->Text(), "FileExists:\tFalse\r\n" + zelkarin::FromStd(line) + "\r\nafter\r\n");
}

// Between two pieces another command may replace the box; the rest of the
// line goes on after the new content, still joined into one line.
TEST_F(LongLines, ACommandRunBetweenTwoPiecesReplacesTheBoxAndTheLineGoesOnWhole) {
  CountPumps([&](int pass) {
    if (pass == 2) Run("mnupFileSystemObject_FileExists", Answer::Type("/none"));
  });
  Run("mnupTextStream_ReadFile", Answer::Type("/long"));
  const QString text = form->Text();
  const QStringList lines = text.split("\r\n");
  ASSERT_EQ(lines.size(), 4) << text.left(200).toStdString();
  EXPECT_EQ(lines[0], "FileExists:\tFalse");
  EXPECT_GT(lines[1].size(), kLength / 2);
  EXPECT_LT(lines[1].size(), kLength);
  EXPECT_TRUE(zelkarin::FromStd(line).endsWith(lines[1]));
  EXPECT_EQ(lines[2], "after");
  EXPECT_EQ(lines[3], "");
}

// A piece never ends inside a character (between the halves of a UTF-16
// surrogate pair, which would show as two broken characters at the join),
// and where the line has blanks a piece ends after one, not inside a word.
TEST_F(LongLines, PiecesEndBetweenCharactersAndAfterABlankWhereThereIsOne) {
  struct Case {
    const char* what;
    QString line;
  };
  QString emoji, words;
  for (int i = 0; i < 100000; ++i) emoji += QString::fromUcs4(U"\U0001F600");
  for (int i = 0; i < 30000; ++i) words += QStringLiteral("word%1 ").arg(i % 1000);
  const Case cases[] = {{"characters outside the BMP", "x" + emoji}, {"words", words}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = fake->AddStream("/pieces");
    s->lines = {c.line.toStdString()};
    Type("");
    Run("mnupTextStream_ReadFile", Answer::Type("/pieces"));
    EXPECT_EQ(form->Text(), c.line + "\r\n");
    int pieces = 0;
    for (QTextBlock b = Box()->document()->begin(); b.next().isValid(); b = b.next()) {
      const QString t = b.text();
      ASSERT_FALSE(t.isEmpty());
      ++pieces;
      EXPECT_FALSE(t.back().isHighSurrogate()) << "piece " << pieces;
      EXPECT_FALSE(t.front().isLowSurrogate()) << "piece " << pieces;
      if (c.line.contains(' ') && b.next().next().isValid()) {
        EXPECT_EQ(t.back(), ' ') << "piece " << pieces;
      }
    }
    EXPECT_GT(pieces, 2);
  }
}

TEST_F(LongLines, ClosingInTheMiddleOfALongLineEndsTheReadAtTheNextPass) {
  form->show();
  int closedAt = 0;
  CountPumps([&](int pass) {
    if (pass == 3 && !closedAt) {  // after "before" and two pieces of the line
      closedAt = pass;
      form->close();
    }
  });
  Run("mnupTextStream_ReadFile", Answer::Type("/long"));
  EXPECT_EQ(closedAt, 3);
  EXPECT_EQ(pumps, 3) << "passes after the close";
  EXPECT_EQ(stream->closes, 1);
  EXPECT_FALSE(form->Text().contains("after"));
  EXPECT_LT(form->Text().size(), kLength);
  EXPECT_TRUE(dialogs.messages.empty());
}

// --- Write File -----------------------------------------------------------

TEST_F(TextCommands, WriteFileWritesTheTestTextAndSaysOk) {
  auto s = fake->AddStream("/w.txt");
  Type("typed");
  Run("mnupTextStream_WriteFile", Answer::Type("/w.txt"));
  EXPECT_EQ(dialogs.inputs,
            (std::vector<InputCall>{{kFilePrompt, "Write File", "/tmp/TestTarvisk.txt"}}));
  EXPECT_EQ(fake->Opens(), (std::vector<zk_test::Open>{{"/w.txt", 2, true}}));
  EXPECT_EQ(s->written, "WriteLine\r\n\r\n\r\nWriteStr");
  EXPECT_EQ(s->closes, 1);
  EXPECT_EQ(form->Text(), "True:/w.txt OK");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextCommands, AWriteOrCloseThatFailsIsToldInsteadOfOk) {
  using platform::Failure;
  struct Case {
    const char* what;
    std::optional<Failure> ScriptedStream::*first;
    std::optional<Failure> ScriptedStream::*second;  // or nullptr
    QString message;
  };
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
    Type("typed");
    dialogs.messages.clear();
    Run("mnupTextStream_WriteFile", Answer::Type("/w.txt"));
    EXPECT_EQ(dialogs.messages, std::vector<MsgCall>{Critical(c.message, "Write File")});
    EXPECT_EQ(form->Text(), "typed");
    EXPECT_EQ(s->closes, 1);
  }
}

// The path that Write File confirms is a value: its control characters
// show as escapes, so the one line stays one line.
TEST_F(TextCommands, WriteFileShowsAPathWithLineEndsOnItsOneLine) {
  const QString forged = QStringLiteral("/w\nCreateFolder:\tOK\r.txt");
  fake->AddStream(forged.toStdString());
  Run("mnupTextStream_WriteFile", Answer::Type(forged));
  EXPECT_EQ(form->Text(), QStringLiteral("True:/w\\nCreateFolder:\tOK\\r.txt OK"));
  EXPECT_EQ(Box()->document()->blockCount(), 1);
  EXPECT_TRUE(dialogs.messages.empty());
}

// --- Opening fails --------------------------------------------------------

TEST_F(TextCommands, AFileThatCannotBeOpenedIsToldWithTheFacadesError) {
  struct Case {
    const char* item;
    const char* title;
    Answer answer;
  };
  const Case cases[] = {
      {"mnupTextStream_ReadFile", "Read File", Answer::Type("/missing/f")},
      {"mnupTextStream_ReadFile", "Read File", Answer::Cancelled()},
      {"mnupTextStream_WriteFile", "Write File", Answer::Type("/missing/f")},
      {"mnupTextStream_WriteFile", "Write File", Answer::Cancelled()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.answer.text.toStdString());
    Type("typed");
    dialogs.messages.clear();
    fake->calls.clear();
    Run(c.item, c.answer);
    ASSERT_EQ(fake->Opens().size(), 1u);
    EXPECT_EQ(fake->Opens()[0].path, c.answer.text.toStdString());
    EXPECT_EQ(dialogs.messages,
              std::vector<MsgCall>{Critical(
                  "pFileSystemObject.OpenTextFile[FS.OpenTextFile]File not found", c.title)});
    EXPECT_EQ(form->Text(), "typed");
  }
}

// --- Over the native component and real files -----------------------------

class TextCommandsOnDisk : public zk_test::DiskWindowTest {};

TEST_F(TextCommandsOnDisk, ReadFileAppendsToTypedTextEveryTimeItRuns) {
  std::ofstream(dir / "in.txt", std::ios::binary) << "one\ntwo\r\n\nlast without end";
  Type("typed");
  Run("mnupTextStream_ReadFile", Answer::Type(PathOf("in.txt")));
  const QString once = "one\r\ntwo\r\n\r\nlast without end\r\n";
  EXPECT_EQ(form->Text(), "typed" + once);
  Run("mnupTextStream_ReadFile", Answer::Type(PathOf("in.txt")));
  EXPECT_EQ(form->Text(), "typed" + once + once);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextCommandsOnDisk, ReadFileOfTheDefaultShowsTheReadme) {
  const fs::path readme = fs::path(platform::AppPath()) / "README.cmd";
  std::string expected;
  std::istringstream lines(Slurp(readme));
  for (std::string line; std::getline(lines, line);) expected += line + "\r\n";
  ASSERT_FALSE(expected.empty());
  Run("mnupTextStream_ReadFile", Answer::Default());
  EXPECT_EQ(form->Text(), zelkarin::FromStd(expected));
}

TEST_F(TextCommandsOnDisk, ReadFileOfAMissingOrEmptyFileAppendsNothing) {
  std::ofstream(dir / "empty.txt").close();
  for (const char* name : {"empty.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    Type("typed");
    Run("mnupTextStream_ReadFile", Answer::Type(PathOf(name)));
    EXPECT_EQ(form->Text(), "typed");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(fs::is_regular_file(dir / name));
    EXPECT_EQ(fs::file_size(dir / name), 0u);
  }
}

TEST_F(TextCommandsOnDisk, ReadFileOfAFolderIsToldWithTheFacadesError) {
  Type("typed");
  Run("mnupTextStream_ReadFile", Answer::Type(zelkarin::FromStd(dir.string())));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(
      dialogs.messages[0].text.startsWith("pFileSystemObject.OpenTextFile[FS.OpenTextFile]"))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(dialogs.messages[0].title, "Read File");
  EXPECT_EQ(form->Text(), "typed");
}

// The peak of the process's resident memory, in KiB (0 where unknown).
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A file without line breaks, however long, and a file that never ends
// (/proc/self/pagemap: gigabytes of zeros) are read as far as the stream's
// line bound and no further: the read ends with "Out of memory" told as
// Read File tells a failed read, the window keeps answering between its
// passes, and the memory the read takes stays far below the file.
TEST_F(TextCommandsOnDisk, AFileWithoutLineBreaksEndsInOutOfMemoryAndLittleMemory) {
  const fs::path huge = dir / "huge.bin";
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{512} << 20);  // sparse: 512 MiB of zeros
  for (const std::string& path : {huge.string(), std::string("/proc/self/pagemap")}) {
    SCOPED_TRACE(path);
    if (!fs::exists(path)) continue;
    const long before = PeakResidentKiB();
    Type("typed\n");
    dialogs.messages.clear();
    Run("mnupTextStream_ReadFile", Answer::Type(QString::fromStdString(path)));
    EXPECT_EQ(dialogs.messages, std::vector<MsgCall>{Critical("Out of memory", "Read File")});
    EXPECT_TRUE(form->Text().startsWith("typed\r\n"));
    EXPECT_LT(form->Text().size(), 1 << 20) << "nothing of the long line is shown";
    if (before > 0) {
      EXPECT_LT(PeakResidentKiB() - before, 256 * 1024) << "KiB taken by the read";
    }
  }
}

TEST_F(TextCommandsOnDisk, WriteFileReplacesTheFileWithTheTestText) {
  std::ofstream(dir / "out.txt", std::ios::binary) << std::string(100, 'z');
  Run("mnupTextStream_WriteFile", Answer::Type(PathOf("out.txt")));
  EXPECT_EQ(Slurp(dir / "out.txt"), "WriteLine\r\n\r\n\r\nWriteStr");
  EXPECT_EQ(fs::file_size(dir / "out.txt"), 23u);
  EXPECT_EQ(form->Text(), "True:" + PathOf("out.txt") + " OK");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextCommandsOnDisk, WriteFileOnAFullDiskIsTold) {
  zk_test::SmallDisk disk(4096);  // one page: the test text fits, its file does not
  if (!disk.Made()) GTEST_SKIP() << "no small disk to fill: " << disk.Why();
  {
    std::ofstream filler(disk.P("filler"), std::ios::binary);
    filler << std::string(64 * 1024, 'f');
  }
  Type("typed");
  Run("mnupTextStream_WriteFile", Answer::Type(zelkarin::FromStd(disk.P("out.txt"))));
  EXPECT_EQ(dialogs.messages, std::vector<MsgCall>{Critical("Disk full", "Write File")});
  EXPECT_EQ(form->Text(), "typed");
}

TEST_F(TextCommandsOnDisk, CreateFolderMakesTheWholeChain) {
  const QString chain = PathOf("a/b/c");
  for (int run = 0; run < 2; ++run) {  // the second time every level exists
    SCOPED_TRACE(run);
    Run("mnupFileSystemObject_CreateFolder", Answer::Type(chain));
    EXPECT_EQ(form->Text(), "CreateFolder:\tOK\r\n");
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  }
}

}  // namespace
