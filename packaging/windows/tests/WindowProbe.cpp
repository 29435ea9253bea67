// zk-window-probe: waits for the window of an installed program, then closes
// it as the user's close box does and sees the program end.
//   zk-window-probe <caption> <program path> <seconds>
// 1. Looks, until the time is up, for a visible top-level window with the
//    caption whose process runs the program at <program path> (compared
//    without case, as Windows compares paths): a window of another program
//    with the same caption does not count.
// 2. Prints the window's client size; the window must have a menu bar (it
//    is the program's main window, not a message or a dialog).
// 3. Sends WM_CLOSE and waits, within the same time, for the process to end.
// Exit status: 0 when the window was found and the program ended with
// status 0; 1 no such window; 2 the program did not end; 3 it ended with
// another status; 4 the window has no menu bar; 64 wrong arguments.
// Messages go to the standard output in UTF-8.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The full path of the program that a process runs ("" when unknown).
std::wstring ProcessImage(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

struct Search {
  const wchar_t* caption;
  const wchar_t* program;
  HWND window = nullptr;
  DWORD processId = 0;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t caption[512] = {};
  GetWindowTextW(window, caption, 512);
  if (std::wcscmp(caption, search.caption) != 0) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return TRUE;
  const std::wstring image = ProcessImage(process);
  CloseHandle(process);
  if (CompareStringOrdinal(image.c_str(), -1, search.program, -1, TRUE) != CSTR_EQUAL) {
    std::printf("   a window \"%s\" of another program, %s, is passed over\n",
                Utf8(search.caption).c_str(), Utf8(image).c_str());
    return TRUE;
  }
  search.window = window;
  search.processId = processId;
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zk-window-probe <caption> <program path> <seconds>\n");
    return 64;
  }
  Search search{argv[1], argv[2]};
  const ULONGLONG limit = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(argv[3])) * 1000;
  while (search.window == nullptr && GetTickCount64() < limit) {
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.window == nullptr) Sleep(100);
  }
  const std::string caption = Utf8(search.caption);
  const std::string program = Utf8(search.program);
  if (search.window == nullptr) {
    std::printf("no window \"%s\" of %s within %ls s\n", caption.c_str(), program.c_str(), argv[3]);
    return 1;
  }
  RECT client{};
  GetClientRect(search.window, &client);
  std::printf("   window \"%s\" of %s: client area %ld x %ld\n", caption.c_str(), program.c_str(),
              client.right - client.left, client.bottom - client.top);
  if (GetMenu(search.window) == nullptr) {
    std::printf("the window has no menu bar\n");
    return 4;
  }

  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, search.processId);
  if (process == nullptr) {
    std::printf("the program's process cannot be opened (error %lu)\n", GetLastError());
    return 2;
  }
  PostMessageW(search.window, WM_CLOSE, 0, 0);
  const ULONGLONG now = GetTickCount64();
  const DWORD wait =
      WaitForSingleObject(process, now < limit ? static_cast<DWORD>(limit - now) : 0);
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  CloseHandle(process);
  if (wait != WAIT_OBJECT_0) {
    std::printf("the program did not end after WM_CLOSE\n");
    return 2;
  }
  std::printf("   closed with WM_CLOSE: the program ended with status %lu\n", status);
  return status == 0 ? 0 : 3;
}
