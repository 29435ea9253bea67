// The daily log file under concurrent writers: several processes, each with
// its own KolLog on the same LogDir and title, append at once. Every entry
// must arrive whole (its time-stamp line directly followed by its text
// line), none may be lost, and each writer's entries keep their order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "errlog/KolLog.h"
#include "platform/host/Clock.h"
#include "testsupport/TempFolder.h"

namespace {

constexpr int kWriters = 8;
constexpr int kEntriesEach = 1000;

// Child `w`'s i-th entry: SubName "Writer<w>", StepName "Entry<i>", and a
// description that repeats both, so a torn or mixed line cannot pass. Every
// hundredth one is 128 KB long, far past what one pipe write keeps whole.
platform::Failure EntryFailure(int w, int i) {
  const size_t filler = i % 100 == 99 ? 128 * 1024 : static_cast<size_t>(40 + i % 200);
  return platform::Failure(-1, "writer " + std::to_string(w) + " entry " + std::to_string(i) + " " +
                                   std::string(filler, static_cast<char>('a' + w)));
}

// Waits for the start signal, appends its entries and leaves without
// running anything of the parent's (no gtest, no static destructors).
[[noreturn]] void Writer(int w, int startFd, const std::string& dir) {
  char go;
  const bool started = read(startFd, &go, 1) == 0;  // the parent closed the pipe
  KolLog log;
  log.Init("pFileSystemObject", dir, "Concurrent");
  log.RefreshFilePath();
  for (int i = 0; i < kEntriesEach; ++i)
    log.PrintSubErrInf("Writer" + std::to_string(w), "Entry" + std::to_string(i),
                       EntryFailure(w, i));
  _exit(started ? 0 : 3);
}

TEST(LogConcurrency, EntriesOfConcurrentWritersArriveWholeAndAllOfThem) {
  zk_test::TempFolder tmp("zk-lograce");
  ASSERT_TRUE(tmp.Made());
  const std::string& dir = tmp.Path();
  // A fixed date keeps every writer on one file name whatever the hour.
  auto oldClock = platform::SetClockHook([] { return platform::LocalTime{2020, 9, 2, 14, 5, 9}; });

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      Writer(w, start[0], dir);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // every writer starts now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  platform::SetClockHook(std::move(oldClock));

  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "Concurrent20200902.err");
  const std::string log = zk_test::ReadFile(files[0]);

  // Split into CR LF lines; no other line end may occur.
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "the file does not end in CR LF";
    lines.push_back(log.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 2u * kWriters * kEntriesEach);

  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
  // The text lines are read by hand: std::regex recurses per character and
  // would run out of stack on the long ones.
  const std::string head = "pFileSystemObject.Writer";
  std::vector<int> next(kWriters, 0);  // each writer's entries come in order
  for (size_t j = 0; j < lines.size(); j += 2) {
    ASSERT_EQ(lines[j].size(), 19u) << "line " << j << ": " << lines[j].substr(0, 80);
    ASSERT_TRUE(std::regex_match(lines[j], stamp)) << "line " << j << ": " << lines[j];
    const std::string& t = lines[j + 1];
    const std::string shown = t.substr(0, 80);
    ASSERT_EQ(t.compare(0, head.size(), head), 0) << "line " << j + 1 << ": " << shown;
    size_t at = head.size();
    const int w = std::stoi(t.substr(at, 4));
    at = t.find("[Entry", at);
    ASSERT_NE(at, std::string::npos) << "line " << j + 1 << ": " << shown;
    const int i = std::stoi(t.substr(at + 6, 8));
    ASSERT_TRUE(w >= 0 && w < kWriters) << shown;
    ASSERT_EQ(i, next[static_cast<size_t>(w)]) << "writer " << w << " lost or reordered entries";
    const std::string expected = "pFileSystemObject.Writer" + std::to_string(w) + "[Entry" +
                                 std::to_string(i) + "]" + EntryFailure(w, i).Description();
    ASSERT_EQ(t, expected) << "line " << j + 1 << " is not whole: " << shown;
    ++next[static_cast<size_t>(w)];
  }
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next[static_cast<size_t>(w)], kEntriesEach);
}

}  // namespace
