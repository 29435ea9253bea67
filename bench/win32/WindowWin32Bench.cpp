// P8 on the Windows window: Read File of a 100,000-line file into
// frmZelkarin (window/win32/), through its menu command with the real input
// dialog answered from another thread, against one WM_SETTEXT of the whole
// file into the same text box (goal: 1.5 or less); the longest stall of
// the message loop during the read (goal: 50 ms or less), measured as the
// longest wait of a message sent from another thread; and Read File of one
// 10 MB line (goal: 5 s or less, stalls of 200 ms or less). Beside them, for
// comparison: one WM_SETTEXT of the same file into a system EDIT control
// of the box's size and font, and a resize of the box that holds the file
// (all of it wrapped anew). The data are those of bench/window_bench.cpp's
// P8. Run under Wine on an X display by bench/win32/run.sh.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/host/AppInfo.h"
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
    SendMessageW(form.Handle(), WM_COMMAND,
                 MAKEWPARAM(frmZelkarin::CommandId(zelkarin::Item::ReadFile), 0), 0);
    user.Found();
  }
  Pump();  // the last paint
  read.ms = Since(start);
  probe->Stop();
  read.longestStall = probe->LongestMs();
  read.whole = Utf8(TextOf(form.TextBox())) == content;
  modZelkarin::goFS.reset();
  return read;
}

// The time of one WM_SETTEXT of `content` into `box`, painted: the same
// measure for the window's box and for the EDIT control it is compared with.
double TimedSetText(HWND box, const std::string& content) {
  const std::wstring wide = Wide(content);
  const auto start = Clock::now();
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  UpdateWindow(box);
  Pump();
  return Since(start);
}

// One WM_SETTEXT of `content` into the text box of a new window, painted.
double SetTextOnce(const std::string& content) {
  frmZelkarin form(GetModuleHandleW(nullptr));
  form.Show(SW_SHOWNORMAL);
  Pump();
  return TimedSetText(form.TextBox(), content);
}

// One WM_SETTEXT of `content` into a system EDIT control with the box's
// styles, size and font, painted.
double EditSetTextOnce(const std::string& content) {
  frmZelkarin form(GetModuleHandleW(nullptr));
  form.Show(SW_SHOWNORMAL);
  Pump();
  RECT box{};
  GetWindowRect(form.TextBox(), &box);
  MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&box), 2);
  HWND edit = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", L"",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, box.left,
      box.top, box.right - box.left, box.bottom - box.top, form.Handle(), nullptr,
      GetModuleHandleW(nullptr), nullptr);
  ShowWindow(form.TextBox(), SW_HIDE);
  SendMessageW(edit, WM_SETFONT, SendMessageW(form.TextBox(), WM_GETFONT, 0, 0), TRUE);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  Pump();
  return TimedSetText(edit, content);
}

// A resize of the window whose box holds `content`: the box rewraps all of
// it at the new width and paints.
double ResizeOnce(const std::string& content) {
  frmZelkarin form(GetModuleHandleW(nullptr));
  form.Show(SW_SHOWNORMAL);
  Pump();
  const std::wstring wide = Wide(content);
  SendMessageW(form.TextBox(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  Pump();
  RECT window{};
  GetWindowRect(form.Handle(), &window);
  const auto start = Clock::now();
  SetWindowPos(form.Handle(), nullptr, 0, 0, (window.right - window.left) * 2 / 3,
               window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
  UpdateWindow(form.TextBox());
  Pump();
  return Since(start);
}

void Report(const char* what, double value, double goal, const char* unit) {
  std::printf("%-62s %10.2f %-3s (goal <= %g: %s)\n", what, value, unit, goal,
              value <= goal ? "met" : "NOT met");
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
  const double editSetText = EditSetTextOnce(linesInBox);
  const double resize = ResizeOnce(linesInBox);
  std::printf(
      "P8 (Windows window, its own text box, under Wine): 100,000 lines of 80 characters\n");
  std::printf("%-62s %10.0f ms\n", "Read File", read.ms);
  std::printf("%-62s %10.0f ms\n", "one WM_SETTEXT of the whole file into the box", setText);
  Report("P8 Read File / WM_SETTEXT", read.ms / setText, 1.5, "");
  Report("P8 longest message-loop stall during the read", read.longestStall, 50, "ms");
  std::printf("%-62s %10s\n", "box holds the file", read.whole ? "yes" : "NO");
  std::printf("%-62s %10.0f ms\n", "for comparison: one WM_SETTEXT into a system EDIT control",
              editSetText);
  std::printf("%-62s %10.0f ms\n", "resizing the box that holds the file (rewrap and paint)",
              resize);

  const Read line = ReadFileOnce(longPath, longLine + "\r\n");
  Report("P8 long line: Read File of one 10 MB line", line.ms, 5000, "ms");
  Report("P8 long line: longest message-loop stall", line.longestStall, 200, "ms");
  std::printf("%-62s %10s\n", "box holds the line", line.whole ? "yes" : "NO");
  return read.whole && line.whole ? 0 : 1;
}
