// P8 on the Windows window: Read File of a 100,000-line file into
// frmZelkarin (window/win32/), through its menu command with the real input
// dialog answered from another thread, against one WM_SETTEXT of the whole
// file into the same EDIT control (goal: 1.5 or less); the longest stall of
// the message loop during the read (goal: 50 ms or less), measured as the
// longest wait of a message sent from another thread; and the longest stall
// during Read File of one 10 MB line (goal: 200 ms or less). The data are
// those of bench/window_bench.cpp's P8. Run under Wine on an X display by
// bench/win32/run.sh.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/AppInfo.h"
#include "testsupport/TempFolder.h"
#include "window/modZelkarin.h"
#include "window/win32/frmZelkarin.h"
#include "window/win32/resource.h"
#include "window/win32/tests/WinDriver.h"

using namespace zk_win_test;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

struct Read {
  double ms = 0;
  double longestStall = 0;
  bool whole = false;
};

// Read File of `path` on a new window; `content` is what the box must hold.
Read ReadFileOnce(const std::string& path, const std::string& content) {
  frmZelkarin form(GetModuleHandleW(nullptr));
  form.InstallEventPump();
  form.Form_Load();
  form.Show(SW_SHOWNORMAL);
  Pump();
  const std::wstring wide = Wide(path);
  Read read;
  std::unique_ptr<StallProbe> probe;
  Clock::time_point start;
  {
    User user(GetCurrentThreadId(), L"Read File", [&](HWND d) {
      HWND edit = GetDlgItem(d, IDC_INPUT_TEXT);
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
      start = Clock::now();
      probe = std::make_unique<StallProbe>(form.Handle());
      PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(frmZelkarin::CommandId(zelkarin::Item::ReadFile), 0), 0);
    user.Found();
  }
  Pump();  // the last paint
  read.ms = Since(start);
  probe->Stop();
  read.longestStall = probe->LongestMs();
  read.whole = form.GetText() == content;
  modZelkarin::goFS.reset();
  return read;
}

// One WM_SETTEXT of `content` into the EDIT control of a new window, painted.
double SetTextOnce(const std::string& content) {
  frmZelkarin form(GetModuleHandleW(nullptr));
  form.Show(SW_SHOWNORMAL);
  Pump();
  const std::wstring wide = Wide(content);
  const auto start = Clock::now();
  SendMessageW(form.TextBox(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  UpdateWindow(form.TextBox());
  Pump();
  return Since(start);
}

void Report(const char* what, double value, double goal, const char* unit) {
  std::printf("%-62s %10.2f %-3s (goal <= %g: %s)\n", what, value, unit, goal, value <= goal ? "met" : "NOT met");
}

}  // namespace

int wmain() {
  platform::SetAppTitle("Zelkarin");
  zk_test::TempFolder scratch("zk-bench");
  const std::string linesPath = scratch.P("p8.txt");
  std::string lines;
  std::string linesInBox;
  for (int i = 0; i < 100000; ++i) {
    std::string line(80, ' ');
    for (int j = 0; j < 80; ++j) line[j] = static_cast<char>('!' + (i * 31 + j * 7) % 94);
    lines += line + "\n";
    linesInBox += line + "\r\n";
  }
  std::ofstream(linesPath, std::ios::binary) << lines;
  const std::string longPath = scratch.P("p8-long.txt");
  std::string longLine(10'000'000, 'a');
  for (size_t i = 0; i < longLine.size(); ++i) longLine[i] = static_cast<char>('a' + i % 26);
  std::ofstream(longPath, std::ios::binary) << longLine;

  const Read read = ReadFileOnce(linesPath, linesInBox);
  const double setText = SetTextOnce(linesInBox);
  std::printf("P8 (Windows window, EDIT control, under Wine): 100,000 lines of 80 characters\n");
  std::printf("%-62s %10.0f ms\n", "Read File", read.ms);
  std::printf("%-62s %10.0f ms\n", "one WM_SETTEXT of the whole file", setText);
  Report("P8 Read File / WM_SETTEXT", read.ms / setText, 1.5, "");
  Report("P8 longest message-loop stall during the read", read.longestStall, 50, "ms");
  std::printf("%-62s %10s\n", "box holds the file", read.whole ? "yes" : "NO");

  const Read line = ReadFileOnce(longPath, longLine + "\r\n");
  std::printf("%-62s %10.0f ms\n", "P8 long line: Read File of one 10 MB line", line.ms);
  Report("P8 long line: longest message-loop stall", line.longestStall, 200, "ms");
  std::printf("%-62s %10s\n", "box holds the line", line.whole ? "yes" : "NO");
  return read.whole && line.whole ? 0 : 1;
}
