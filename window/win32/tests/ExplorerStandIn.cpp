// A program named explorer.exe by the help items' test, planted where a
// search for "explorer" would find it first (the program's folder, the
// current folder). Should it ever run, it leaves its command line in
// explorer-ran.txt beside itself.
#include <cwchar>
#include <string>

#include "window/win32/WinWindowApi.h"

int wmain() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring record(self);
  record.resize(record.find_last_of(L'\\') + 1);
  record += L"explorer-ran.txt";
  HANDLE h = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(h, line, static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(h);
  return 0;
}
