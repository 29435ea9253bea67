// Folders as trees on the Windows component: DeleteFolder of a tree of
// 5,000 files in 110 folders against a plain remover over the same tree
// (FindFirstFileW, DeleteFileW, RemoveDirectoryW by path, depth first), and
// CopyFolder of it against a plain copier (CreateDirectoryW, CopyFileW).
// Each also against the same component with the serial walk (one thread),
// and a folder's Size of the tree against it. The tree is a tenth of the
// Linux pair's, so that a run under Wine stays short; the figures are reported (each sample builds
// the tree anew, untimed; the median of the samples' ratios, with their spread). Run under Wine by
// bench/win32/run.sh.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/Samples.h"
#include "platform/core/Component.h"
#include "platform/registry/ObjectFactory.h"
#include "testsupport/TempFolder.h"

using Clock = std::chrono::steady_clock;

namespace {

using zk_bench::Median;
using zk_bench::Wide;

constexpr int kFolders = 110;        // below the top: 10, and 10 below each of them
constexpr int kFilesPerFolder = 45;  // 110 * 45 = 4,950 files, and 50 at the top

bool PutFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const char bytes[100] = "a small file of the tree";
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes;
  return CloseHandle(h) && ok;
}

// The tree: 10 folders below the top, 10 below each of them (110 folders),
// files in each and 50 at the top.
bool Build(const std::wstring& top) {
  bool ok = CreateDirectoryW(top.c_str(), nullptr) != 0;
  for (int f = 0; f < 50; ++f) ok &= PutFile(top + L"\\top" + std::to_wstring(f) + L".dat");
  int made = 0;
  for (int a = 0; a < 10; ++a) {
    const std::wstring one = top + L"\\d" + std::to_wstring(a);
    std::vector<std::wstring> folders{one};
    for (int b = 0; b < 10; ++b) folders.push_back(one + L"\\e" + std::to_wstring(b));
    for (const std::wstring& folder : folders) {
      ok &= CreateDirectoryW(folder.c_str(), nullptr) != 0;
      ++made;
      for (int f = 0; f < kFilesPerFolder; ++f) {
        ok &= PutFile(folder + L"\\f" + std::to_wstring(f) + L".dat");
      }
    }
  }
  return ok && made == kFolders;
}

bool PlainRemove(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
  bool ok = h != INVALID_HANDLE_VALUE;
  if (ok) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      ok &= (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PlainRemove(path)
                                                               : DeleteFileW(path.c_str()) != 0;
    } while (FindNextFileW(h, &data));
    FindClose(h);
  }
  return RemoveDirectoryW(folder.c_str()) && ok;
}

bool PlainCopy(const std::wstring& from, const std::wstring& to) {
  bool ok = CreateDirectoryW(to.c_str(), nullptr) != 0;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    ok &= (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
              ? PlainCopy(from + L"\\" + name, to + L"\\" + name)
              : CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), TRUE) != 0;
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return ok;
}

template <class Work>
double Ms(Work work, bool& ok) {
  const auto start = Clock::now();
  ok &= work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& anchor) {
  std::vector<double> r;
  for (std::size_t i = 0; i < ours.size(); ++i) r.push_back(ours[i] / anchor[i]);
  std::printf("%-44s %9.1f ms %9.1f ms %6.2f (%.2f to %.2f)\n", what, Median(ours), Median(anchor),
              Median(r), *std::min_element(r.begin(), r.end()),
              *std::max_element(r.begin(), r.end()));
}

}  // namespace

int main() {
  const int samples = 5;
  zk_test::TempFolder scratch("zk-bench-trees");
  const std::string source = scratch.P("tree");
  const std::string copy = scratch.P("copy");
  const std::wstring wSource = Wide(source);
  const std::wstring wCopy = Wide(copy);
  const platform::Ref<platform::FileSystem> fs =
      platform::CreateObject(platform::kFileSystemObjectName);
  const platform::Ref<platform::FileSystem> serial =
      platform::CreateObject(platform::kFileSystemObjectName);
  dynamic_cast<platform::core::Component&>(*serial).SetTreeWorkers({1, 0});

  bool ok = true;
  std::vector<double> deleteOurs, deleteAnchor, copyOurs, copyAnchor;
  std::vector<double> deleteSerial, copySerial, sizeOurs, sizeSerial;
  for (int s = 0; s < samples; ++s) {
    ok &= Build(wSource);
    sizeOurs.push_back(Ms([&] { return fs->GetFolder(source)->Size() > 0; }, ok));
    sizeSerial.push_back(Ms([&] { return serial->GetFolder(source)->Size() > 0; }, ok));
    deleteSerial.push_back(Ms(
        [&] {
          serial->DeleteFolder(source, false);
          return true;
        },
        ok));
    ok &= Build(wSource);
    copySerial.push_back(Ms(
        [&] {
          serial->CopyFolder(source, copy, false);
          return true;
        },
        ok));
    ok &= PlainRemove(wCopy) && PlainRemove(wSource);

    ok &= Build(wSource);
    deleteOurs.push_back(Ms(
        [&] {
          fs->DeleteFolder(source, false);
          return true;
        },
        ok));
    ok &= GetFileAttributesW(wSource.c_str()) == INVALID_FILE_ATTRIBUTES;
    ok &= Build(wSource);
    deleteAnchor.push_back(Ms([&] { return PlainRemove(wSource); }, ok));

    ok &= Build(wSource);
    copyOurs.push_back(Ms(
        [&] {
          fs->CopyFolder(source, copy, false);
          return true;
        },
        ok));
    ok &= PlainRemove(wCopy);
    copyAnchor.push_back(Ms([&] { return PlainCopy(wSource, wCopy); }, ok));
    ok &= PlainRemove(wCopy) && PlainRemove(wSource);
  }

  std::printf("Trees on Windows (under Wine): %d files in %d folders, %d samples, in %s\n",
              50 + kFolders * kFilesPerFolder, kFolders + 1, samples, scratch.Path().c_str());
  std::printf("%-44s %12s %12s %6s\n", "", "ours", "anchor", "ratio");
  Report("DeleteFolder / plain remover by path", deleteOurs, deleteAnchor);
  Report("CopyFolder / plain copier (CopyFileW)", copyOurs, copyAnchor);
  Report("DeleteFolder / the serial walk", deleteOurs, deleteSerial);
  Report("CopyFolder / the serial walk", copyOurs, copySerial);
  Report("Folder Size / the serial walk", sizeOurs, sizeSerial);
  std::printf("%-44s %10s\n", "every step done", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
