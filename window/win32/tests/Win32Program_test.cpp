// zelkarin.exe itself, started as the user starts it and driven from this
// process: its window and caption, the close box ending it with status 0,
// and Read File of a file without a line break that is far larger than a
// line may be (the window keeps answering, the read fails with a message,
// the close box ends it).
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "testsupport/TempFolder.h"
#include "window/win32/resource.h"
#include "window/win32/tests/WinDriver.h"

using namespace zk_win_test;

namespace {

std::wstring ProgramPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\'));  // tests
  path.resize(path.find_last_of(L'\\'));  // the program's folder
  return path + L"\\zelkarin.exe";
}

struct WindowSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (process == search->process && std::wstring(cls) == L"ZelkarinMainWindow" &&
      IsWindowVisible(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring commandLine = L"\"" + ProgramPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process_))
        << "cannot start " << Utf8(commandLine);
    WaitForInputIdle(process_.hProcess, 20000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!main_ && std::chrono::steady_clock::now() < until) {
      WindowSearch search{process_.dwProcessId, nullptr};
      EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&search));
      main_ = search.found;
      if (!main_) Sleep(20);
    }
    ASSERT_NE(main_, nullptr) << "zelkarin.exe shows no window";
    thread_ = GetWindowThreadProcessId(main_, nullptr);
  }
  void TearDown() override {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }
  // Waits up to `ms` for the program to end; its exit status, or -1.
  long ExitStatus(DWORD ms) {
    if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return static_cast<long>(status);
  }
  // Fills the input dialog titled `title` with `path` and confirms it.
  bool Answer(const std::wstring& title, const std::wstring& path) {
    HWND dialog = WaitForDialog(thread_, title);
    if (!dialog) return false;
    SendMessageW(GetDlgItem(dialog, IDC_INPUT_TEXT), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    while (IsWindow(dialog)) Sleep(1);
    return true;
  }

  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  DWORD thread_ = 0;
};

TEST_F(Program, ShowsItsWindowAndTheCloseBoxEndsItWithStatusZero) {
  EXPECT_EQ(TextOf(main_), L"Zelkarin");
  EXPECT_NE(GetMenu(main_), nullptr);
  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitStatus(10000), 0);
}

TEST_F(Program, ExitEndsItWithStatusZero) {
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(IDM_FILE_EXIT, 0), 0);
  EXPECT_EQ(ExitStatus(10000), 0);
}

// A file of 512 MiB without a line break (zeros; made without writing them).
class HugeLine {
 public:
  HugeLine() {
    if (!scratch_.Made()) return;
    path_ = Wide(scratch_.P("huge.txt"));
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      path_.clear();
      return;
    }
    LARGE_INTEGER size{};
    size.QuadPart = 512LL << 20;
    const bool ok = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    if (!ok) path_.clear();
  }
  const std::wstring& Path() const { return path_; }

 private:
  zk_test::TempFolder scratch_{"zk-huge"};
  std::wstring path_;
};

TEST_F(Program, ReadFileOfA512MiBLineKeepsAnsweringAndFailsWithAMessage) {
  HugeLine file;
  ASSERT_FALSE(file.Path().empty());
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(IDM_TS_READFILE, 0), 0);
  double longest = 0;
  SeenMessage message;
  {
    ASSERT_TRUE(Answer(L"Read File", file.Path()));
    StallProbe probe(main_);
    HWND box = WaitForDialog(thread_, L"Read File", std::chrono::seconds(60));
    probe.Stop();
    longest = probe.LongestMs();
    ASSERT_NE(box, nullptr) << "no message box";
    CloseMessage(box, message);
  }
  std::cout << "Read File of a 512 MiB line: longest stall " << longest << " ms; message \""
            << Utf8(message.text) << "\"\n";
  RecordProperty("longest_stall_ms", std::to_string(static_cast<int>(longest)));
  EXPECT_EQ(message.text, L"Out of memory");
  // Generous: the figure is printed above.
  EXPECT_LT(longest, 2000.0);
  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitStatus(10000), 0);
}

TEST_F(Program, CloseDuringReadFileOfA512MiBLineEndsItWithStatusZero) {
  HugeLine file;
  ASSERT_FALSE(file.Path().empty());
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(IDM_TS_READFILE, 0), 0);
  ASSERT_TRUE(Answer(L"Read File", file.Path()));
  Sleep(20);
  const auto closed = std::chrono::steady_clock::now();
  PostMessageW(main_, WM_CLOSE, 0, 0);
  const long status = ExitStatus(10000);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closed).count();
  std::cout << "the program ended " << ms << " ms after WM_CLOSE\n";
  EXPECT_EQ(status, 0);
  EXPECT_LT(ms, 5000.0);
}

}  // namespace
