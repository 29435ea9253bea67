// P3 on the Windows component: the folder-chain creation over a chain of 64
// levels below a scratch folder, every level present already, through the
// facade (CreateFolder, as the Linux pair "P3 walk" measures it) and as the
// bare walk (the component's CreateFolderLevel for each level the chain asks
// for), each against one CreateDirectoryW per level over the same level
// texts (goal: 1.3 or less). Every figure is the median of several samples
// of many walks each, ours and the anchor taking turns, with the spread of
// the samples' ratios. Run under Wine by bench/win32/run.sh.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/Samples.h"
#include "fsobj/internal/PathText.h"
#include "fsobj/pFileSystemObject.h"
#include "fsobj/pFolder.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/registry/ObjectFactory.h"
#include "testsupport/TempFolder.h"

namespace {

using zk_bench::Measure;
using zk_bench::Pair;
using zk_bench::Wide;

constexpr int kLevels = 64;

// The levels the chain asks for on the way to `path`, in its own texts
// ("C:\\", "C:\\users\", ...).
std::vector<std::string> WalkLevels(const std::string& path) {
  using namespace fsobj::detail;
  const platform::PathSyntax syntax = platform::PathSyntax::Windows;
  ChainStart chain = PrepareChain(path, syntax, [] { return platform::CurrentDirectory(); });
  std::vector<std::string> levels;
  for (std::string level = chain.first; !level.empty();
       level = NextLevel(chain.completed, level, syntax)) {
    levels.push_back(level);
  }
  return levels;
}

void Report(const Pair& p, double goal) {
  std::printf("%-52s %8.1f us %8.1f us %6.2f (%.2f to %.2f; goal <= %g: %s)\n", p.what,
              p.oursMs * 1000, p.anchorMs * 1000, p.ratio, p.lowest, p.highest, goal,
              p.ratio <= goal ? "met" : "NOT met");
}

}  // namespace

int main() {
  const int samples = 15;
  const int walks = 200;

  zk_test::TempFolder scratch("zk-bench-chain");
  std::string path = scratch.P("c");
  for (int i = 1; i < kLevels; ++i) path += "\\l" + std::to_string(i);

  pFileSystemObject facade;
  facade.InitLog(scratch.Path(), "bench");
  auto made = facade.CreateFolder(path);
  bool ok = made && made->IsObjReady() && facade.LastErr().empty();

  const std::vector<std::string> levels = WalkLevels(path);
  std::vector<std::wstring> wide;
  for (const std::string& level : levels) wide.push_back(Wide(level));
  const platform::Ref<platform::FileSystem> component =
      platform::CreateObject(platform::kFileSystemObjectName);

  // Ours: what the facade's chain does; the anchor: the system call alone,
  // which must refuse every level (each is there).
  std::size_t refused = 0;
  auto anchor = [&] {
    refused = 0;
    for (const std::wstring& level : wide) refused += CreateDirectoryW(level.c_str(), nullptr) == 0;
    return refused == wide.size();
  };
  auto throughFacade = [&] {
    auto folder = facade.CreateFolder(path);
    return folder && folder->IsObjReady();
  };
  auto walk = [&] {
    bool all = true;
    for (const std::string& level : levels) all &= component->CreateFolderLevel(level) != 0;
    return all;
  };

  std::printf("P3 on Windows (under Wine): %zu levels asked for, %d below the scratch folder %s\n",
              levels.size(), kLevels, scratch.Path().c_str());
  std::printf("%-52s %11s %11s %6s\n", "", "ours", "anchor", "ratio");
  const Pair facadePair = Measure("P3 CreateFolder, levels present / CreateDirectoryW", samples,
                                  walks, throughFacade, anchor, ok);
  const Pair walkPair = Measure("P3 CreateFolderLevel per level / CreateDirectoryW", samples, walks,
                                walk, anchor, ok);
  Report(facadePair, 1.3);
  Report(walkPair, 1.3);
  std::printf("%-52s %10s\n", "every level present and refused", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
