// Starts zelkarin.exe (the program beside this tool's folder, or the one
// given), runs GetFile through its menu command with the default path
// confirmed in the real input dialog, and prints the window's place on the
// screen ("x y width height") for the screenshot; the program stays open.
#include <chrono>
#include <cstdio>
#include <string>

#include "window/win32/resource.h"
#include "window/win32/tests/WinDriver.h"

using namespace zk_win_test;

namespace {

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process == search->process && IsWindowVisible(hwnd) && GetMenu(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring program;
  if (argc > 1) {
    program = argv[1];
  } else {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    program = self;
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\'));
    program += L"\\zelkarin.exe";
  }
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", Utf8(program).c_str());
    return 1;
  }
  HWND main = nullptr;
  for (int i = 0; i < 400 && !main; ++i) {
    Search search{process.dwProcessId, nullptr};
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&search));
    main = search.found;
    if (!main) Sleep(50);
  }
  if (!main) {
    std::fprintf(stderr, "the window did not come up\n");
    return 1;
  }
  const DWORD thread = GetWindowThreadProcessId(main, nullptr);
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDM_FSO_GETFILE, 0), 0);
  HWND dialog = WaitForDialog(thread, L"GetFile");
  if (!dialog) {
    std::fprintf(stderr, "no input dialog\n");
    return 1;
  }
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  while (IsWindow(dialog)) Sleep(10);
  Sleep(500);
  RECT r{};
  GetWindowRect(main, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return 0;
}
