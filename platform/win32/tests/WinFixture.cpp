#include "platform/win32/tests/WinFixture.h"

#include <algorithm>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/win32/WinPrimitives.h"

namespace zk_test {

std::string U(const std::wstring& w) {
  // The first call only measures. The length is passed in, so no terminator is counted: a single
  // U+00E9 gives n = 2. Empty text gives 0 and an empty result.
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

void RemoveTree(const std::wstring& path) {
  const std::wstring api = L"\\\\?\\" + path;
  const DWORD attributes = GetFileAttributesW(api.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only file cannot be deleted, so the attributes are cleared first; the test below uses
  // the bits read before that.
  SetFileAttributesW(api.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A link to a folder is removed itself and not entered, so its target keeps its contents.
  // DeleteFileW fails on such a link, and RemoveDirectoryW then takes it.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!DeleteFileW(api.c_str())) RemoveDirectoryW(api.c_str());
    return;
  }
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((api + L"\\*").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (FindNextFileW(h, &data));
    // An open search handle can keep the folder from being removed.
    FindClose(h);
  }
  RemoveDirectoryW(api.c_str());
}

std::wstring W(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string MakeScratchFolder(const std::string& prefix) {
  static int counter = 0;
  const std::string root = "C:\\" + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++counter);
  // Process ids are reused, so a run that was cut short may have left a folder of this very name.
  RemoveTree(W(root));
  if (!CreateDirectoryW(W(root).c_str(), nullptr)) {
    ADD_FAILURE() << "cannot make " << root << ": error " << GetLastError();
    return {};
  }
  return root;
}

void WinScratch::SetUp() {
  root_ = MakeScratchFolder("zk-test");
  ASSERT_FALSE(root_.empty());
  fs_ = platform::win32::MakeFileSystem();
}

void WinScratch::TearDown() {
  fs_.reset();
  RemoveTree(W(root_));
}

void WinScratch::Put(const std::string& name, const std::string& bytes) const {
  const std::wstring path = L"\\\\?\\" + W(P(name));
  // CREATE_ALWAYS is refused on an existing read-only or hidden file. The result is ignored
  // because the file may not exist yet.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << P(name);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(written, bytes.size());
  CloseHandle(h);
}

std::string WinScratch::Get(const std::string& name) const {
  const std::wstring path = L"\\\\?\\" + W(P(name));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The fatal ASSERT_ macros need a void function, so the failure is recorded here and the early
  // return is written out below.
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "cannot read " << P(name);
  std::string bytes;
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

bool WinScratch::Exists(const std::string& name) const {
  return GetFileAttributesW((L"\\\\?\\" + W(P(name))).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WinScratch::SetReadOnly(const std::string& name, bool on) const {
  const std::wstring path = L"\\\\?\\" + W(P(name));
  const DWORD a = GetFileAttributesW(path.c_str());
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES) << P(name);
  ASSERT_TRUE(SetFileAttributesW(
      path.c_str(), on ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY)));
}

std::vector<std::string> WinScratch::Names(const std::string& folder) const {
  std::vector<std::string> names;
  const std::wstring search = L"\\\\?\\" + W(folder.empty() ? root_ : P(folder)) + L"\\*";
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(search.c_str(), &data);
  // A folder that cannot be listed gives the same result as an empty one.
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(U(name));
  } while (FindNextFileW(h, &data));
  FindClose(h);
  // The order of a directory search depends on the file system; sorting lets tests compare whole
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zk_test
