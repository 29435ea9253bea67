#include "platform/win32/tests/WinLinks.h"

#include <cstring>

#include "platform/host/win32/WinApi.h"

// After windows.h: winioctl.h needs its types.
// clang-format off
#include <winioctl.h>
// clang-format on

namespace zk_test {

// Wine's name of the Unix path of a Windows path (null elsewhere).
std::string UnixPathOf(const std::string& path) {
  using Converter = char*(CDECL*)(const wchar_t*);
  const auto convert = reinterpret_cast<Converter>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  char* unix = convert(W(path).c_str());
  if (!unix) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Makes the empty folder `link` a junction to the folder `target` (full
// paths); false where the system makes none.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  HANDLE h = CreateFileW((L"\\\\?\\" + link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The mount point's reparse data: its tag and lengths, then the name it
  // substitutes and the one it prints, each ending in a null.
  const std::wstring substitute = L"\\??\\" + target;
  const std::size_t names = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  std::vector<BYTE> data(16 + names);
  const auto put = [&](std::size_t at, USHORT value) { std::memcpy(&data[at], &value, 2); };
  const ULONG tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  put(4, static_cast<USHORT>(data.size() - 8));
  put(8, 0);
  put(10, static_cast<USHORT>(substitute.size() * sizeof(wchar_t)));
  put(12, static_cast<USHORT>((substitute.size() + 1) * sizeof(wchar_t)));
  put(14, static_cast<USHORT>(target.size() * sizeof(wchar_t)));
  std::memcpy(&data[16], substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(&data[16 + (substitute.size() + 1) * sizeof(wchar_t)], target.c_str(),
              (target.size() + 1) * sizeof(wchar_t));
  DWORD n = 0;
  const BOOL made = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(),
                                    static_cast<DWORD>(data.size()), nullptr, 0, &n, nullptr);
  CloseHandle(h);
  return made;
}

void WinLinks::SetUp() {
  WinScratch::SetUp();
  wine_ = !UnixPathOf(root_).empty();
  if (!wine_) {
    ASSERT_TRUE(CreateDirectoryW(W(P("j")).c_str(), nullptr));
    const bool junctions = MakeJunction(W(P("j")), W(root_));
    RemoveDirectoryW(W(P("j")).c_str());
    if (!junctions) GTEST_SKIP() << "no junctions here: " << GetLastError();
  }
}
void WinLinks::TearDown() {
  Unplant();
  WinScratch::TearDown();
}

// Takes the links planted away (Windows removes a junction as itself;
// Wine deletes what a link leads to, so its Unix side removes them).
void WinLinks::MakeFolders(std::initializer_list<const char*> names) const {
  for (const char* name : names) {
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(P(name))).c_str(), nullptr)) << name;
  }
}

void WinLinks::Unplant() {
  if (wine_) {
    for (const std::string& link : links_) Shell("rm -f '" + UnixPathOf(P(link)) + "'");
  }
  links_.clear();
}

// Runs `script` with the Unix shell and waits until it is through (a
// marker file it makes last: Wine gives no exit code of a Unix process).
void WinLinks::Shell(const std::string& script) const {
  const std::string marker = P("shell-done");
  const std::wstring command =
      W("/bin/sh -c \"" + script + "; touch '" + UnixPathOf(marker) + "'\"");
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &start, &process))
      << GetLastError();
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  for (int i = 0; i < 1000 && !Exists("shell-done"); ++i) Sleep(10);
  ASSERT_TRUE(Exists("shell-done")) << script;
  ASSERT_TRUE(DeleteFileW((L"\\\\?\\" + W(marker)).c_str()));
}

// Puts a link to the folder `victim` at `link` (both in the scratch
// folder): a Unix link under Wine, a junction on Windows.
void WinLinks::Plant(const std::string& link, const std::string& victim) {
  links_.push_back(link);
  if (wine_) {
    Shell("ln -s '" + UnixPathOf(P(victim)) + "' '" + UnixPathOf(P(link)) + "'");
  } else {
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(P(link))).c_str(), nullptr));
    ASSERT_TRUE(MakeJunction(W(P(link)), W(P(victim)))) << GetLastError();
  }
  const DWORD bits = GetFileAttributesW((L"\\\\?\\" + W(P(link))).c_str());
  ASSERT_NE(bits, INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(bits & FILE_ATTRIBUTE_REPARSE_POINT) << "the link is a reparse point";
}

// Renames the folder `held` of the scratch folder to `aside` and puts a
// link to the folder `victim` in its place.
void WinLinks::Swap(const std::string& held, const std::string& aside, const std::string& victim) {
  ASSERT_TRUE(MoveFileExW((L"\\\\?\\" + W(P(held))).c_str(), (L"\\\\?\\" + W(P(aside))).c_str(), 0))
      << GetLastError();
  Plant(held, victim);
}

// Every file below `folder`, by its path below it, with its bytes.
std::map<std::string, std::string> WinLinks::Files(const std::string& folder) const {
  std::map<std::string, std::string> files;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string below = pending.back();
    pending.pop_back();
    const std::string at = below.empty() ? folder : folder + "\\" + below;
    for (const std::string& name : Names(at)) {
      const std::string entry = below.empty() ? name : below + "\\" + name;
      const DWORD bits = GetFileAttributesW((L"\\\\?\\" + W(P(folder + "\\" + entry))).c_str());
      if (bits & FILE_ATTRIBUTE_DIRECTORY) {
        files[entry + "\\"] = "";
        pending.push_back(entry);
      } else {
        files[entry] = Get(folder + "\\" + entry);
      }
    }
  }
  return files;
}

}  // namespace zk_test
