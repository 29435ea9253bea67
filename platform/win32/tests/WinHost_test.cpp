// The host services of Windows: the program's folder, the current
// directory, the log file's code page and appending to it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/host/AppInfo.h"
#include "platform/host/AppendToFile.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/host/LogFileText.h"
#include "platform/host/win32/WinText.h"
#include "platform/win32/tests/WinFixture.h"

namespace {

using zk_test::W;

class WinHost : public zk_test::WinScratch {};

TEST_F(WinHost, ProgramFolderTitleAndCurrentDirectory) {
  const std::string exe = platform::AppPath() + "\\" + platform::AppTitle() + ".exe";
  EXPECT_TRUE(fs_->FileExists(exe)) << exe;
  EXPECT_EQ(platform::AppTitle(), "platform_win32_tests");

  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(W(root_).c_str()));
  EXPECT_EQ(platform::CurrentDirectory(), root_);
  SetCurrentDirectoryW(saved);
}

TEST(WinText, TheLogIsInTheAnsiCodePageWithQuestionMarksForTheRest) {
  if (GetACP() != 1252) GTEST_SKIP() << "written for code page 1252, the system has " << GetACP();
  EXPECT_EQ(platform::LogFileText("plain\r\n"), "plain\r\n");
  EXPECT_EQ(platform::LogFileText("caf\xC3\xA9"), "caf\xE9");
  // Characters 1252 lacks become '?', also where a "best fit" would give a
  // separator or a look-alike: U+2215 (division slash), U+FF3C (fullwidth
  // backslash), CJK.
  EXPECT_EQ(platform::LogFileText("a\xE2\x88\x95"
                                  "b\xEF\xBC\xBC"
                                  "c\xE6\x97\xA5"),
            "a?b?c?");
  EXPECT_EQ(platform::LogFileText("bad \xFF byte"), "bad ? byte");
}

TEST(WinText, PathsMustBeUtf8WithoutNul) {
  EXPECT_EQ(platform::win32::Wide("C:\\caf\xC3\xA9"), L"C:\\caf\u00e9");
  EXPECT_EQ(platform::win32::Utf8(L"C:\\caf\u00e9"), "C:\\caf\xC3\xA9");
  EXPECT_EQ(zk_test::FailureOf([] { platform::win32::Wide("\xC3"); }), 52);
  EXPECT_EQ(zk_test::FailureOf([] { platform::win32::Wide(std::string("a\0b", 3)); }), 52);
}

TEST_F(WinHost, AppendingCreatesAppendsAndRefusesWhatIsNoFile) {
  const std::string log = P("app.err");
  EXPECT_TRUE(platform::AppendToFile(log, "one\r\n"));
  EXPECT_TRUE(platform::AppendToFile(log, "two\r\n"));
  EXPECT_EQ(Get("app.err"), "one\r\ntwo\r\n");
  ASSERT_TRUE(CreateDirectoryW(W(P("dir")).c_str(), nullptr));
  EXPECT_FALSE(platform::AppendToFile(P("dir"), "x"));
  EXPECT_FALSE(platform::AppendToFile(P("missing\\a.err"), "x"));
  EXPECT_FALSE(platform::AppendToFile("", "x"));
  EXPECT_FALSE(platform::AppendToFile(P("NUL"), "x")) << "a device is no log file";
  EXPECT_FALSE(platform::AppendToFile(P("new.err\\"), "x")) << "a folder's name";
  EXPECT_FALSE(Exists("new.err"));
  // Beyond MAX_PATH.
  std::string deep = root_;
  while (deep.size() < 280) {
    deep += "\\a-folder-of-the-deep-log";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(deep)).c_str(), nullptr));
  }
  EXPECT_TRUE(platform::AppendToFile(deep + "\\deep.err", "deep"));
  EXPECT_TRUE(fs_->FileExists(deep + "\\deep.err"));
}

TEST_F(WinHost, TheLogTakesItsNameAsTheComponentDoes) {
  Put("app.err", "kept");
  ASSERT_TRUE(CreateDirectoryW(W(P("logs")).c_str(), nullptr));
  const struct {
    std::string path;
    bool written;
  } cases[] = {
      {P("app.err:hidden"), false},  // no stream beside the file
      {P("logs\\x.err:$DATA"), false}, {P("aux\\x.err"), false},
      {P("logs\\COM1.err"), false},    {P("logs \\trimmed.err."), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::AppendToFile(c.path, "entry"), c.written) << c.path;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"app.err", "logs"}));
  EXPECT_EQ(Names("logs"), (std::vector<std::string>{"trimmed.err"}));
  EXPECT_EQ(Get("app.err"), "kept");
}

// Wine announces itself by an export of its ntdll.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST_F(WinHost, ConcurrentAppendsNeverInterleave) {
  // Wine appends at the size it last saw, so writers racing each other
  // overwrite entries there (docs/windows.md); Windows appends each write
  // whole at the end.
  if (UnderWine()) GTEST_SKIP() << "Wine's append-only writes are not atomic among writers";
  const std::string log = P("shared.err");
  constexpr int kWriters = 8;
  constexpr int kEntries = 200;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      // Each entry is long enough to need more than one piece if the
      // system split it.
      const std::string entry = std::string(3000, static_cast<char>('a' + w)) + "\r\n";
      for (int i = 0; i < kEntries; ++i) platform::AppendToFile(log, entry);
    });
  }
  for (std::thread& t : writers) t.join();
  const std::string bytes = Get("shared.err");
  ASSERT_EQ(bytes.size(), std::size_t{kWriters} * kEntries * 3002);
  for (std::size_t at = 0; at < bytes.size(); at += 3002) {
    ASSERT_EQ(bytes.find_first_not_of(bytes[at], at), at + 3000) << "entry at " << at;
    ASSERT_EQ(bytes.substr(at + 3000, 2), "\r\n");
  }
}

}  // namespace
