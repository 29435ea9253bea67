// OpenTextFile on the Windows component: a file of 100 bytes 8 folder levels
// below a scratch folder (scratch\l1\...\l8\file.txt), opened and closed
// through the component (platform::win32::MakeFileSystem(), OpenTextFile
// without create, then the stream's Close), against a plain CreateFileW +
// CloseHandle of the same path: for reading against GENERIC_READ, for
// appending against FILE_APPEND_DATA, both with OPEN_EXISTING and the
// sharing the component asks for. The figures are reported: each is the
// median of several samples of many opens each, ours and the anchor taking
// turns, with the spread of the samples' ratios. The file must come out of
// the appending opens as it went in. Run under Wine by bench/win32/run.sh.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/win32/Samples.h"
#include "platform/api/FileSystem.h"
#include "platform/win32/WinPrimitives.h"
#include "testsupport/TempFolder.h"

namespace {

using zk_bench::Measure;
using zk_bench::Pair;
using zk_bench::Wide;

constexpr int kLevels = 8;
constexpr DWORD kFileBytes = 100;

// The file's size, or -1 where it cannot be read.
long long SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Report(const Pair& p) {
  std::printf("%-52s %8.1f us %8.1f us %6.2f (%.2f to %.2f; reported)\n", p.what, p.oursMs * 1000,
              p.anchorMs * 1000, p.ratio, p.lowest, p.highest);
}

}  // namespace

int main() {
  const int samples = 15;
  const int opens = 500;

  zk_test::TempFolder scratch("zk-bench-open");
  bool ok = scratch.Made();
  std::string folder = scratch.Path();
  for (int i = 1; i <= kLevels; ++i) {
    folder += "\\l" + std::to_string(i);
    ok &= CreateDirectoryW(Wide(folder).c_str(), nullptr) != 0;
  }
  const std::string path = folder + "\\file.txt";
  const std::wstring wide = Wide(path);
  {
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ok &= h != INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) {
      const std::string line(kFileBytes - 2, 'x');
      const std::string bytes = line + "\r\n";
      DWORD written = 0;
      ok &= WriteFile(h, bytes.data(), kFileBytes, &written, nullptr) && written == kFileBytes;
      ok &= CloseHandle(h) != 0;
    }
  }

  const platform::Ref<platform::FileSystem> component = platform::win32::MakeFileSystem();

  // Ours: the component's stream, opened without create and closed; a
  // failure is the component's exception, which spoils the figure.
  auto ours = [&](std::int32_t mode) {
    return [&component, &path, mode] {
      try {
        component->OpenTextFile(path, mode, false)->Close();
        return true;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "OpenTextFile(%d): %s\n", static_cast<int>(mode), e.what());
        return false;
      }
    };
  };
  // The anchor: the system's open of the same path and its close.
  auto anchor = [&](DWORD access) {
    return [&wide, access] {
      HANDLE h =
          CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      return h != INVALID_HANDLE_VALUE && CloseHandle(h) != 0;
    };
  };

  std::printf("OpenTextFile on Windows (under Wine): a file %d folder levels below %s\n", kLevels,
              scratch.Path().c_str());
  std::printf("%-52s %11s %11s %6s\n", "", "ours", "anchor", "ratio");
  const Pair reading = Measure("OpenTextFile ForReading + Close / CreateFileW", samples, opens,
                               ours(platform::iomode::kForReading), anchor(GENERIC_READ), ok);
  const Pair appending =
      Measure("OpenTextFile ForAppending + Close / CreateFileW", samples, opens,
              ours(platform::iomode::kForAppending), anchor(FILE_APPEND_DATA), ok);
  Report(reading);
  Report(appending);
  ok &= SizeOf(wide) == kFileBytes;
  std::printf("%-52s %10s\n", "every open done, the file as it was", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
