// A folder that a tree walk holds, renamed away by another program and
// replaced by a link to a folder outside the tree while the walk is in it:
// the walk goes on in the folder it holds, and the folder the link leads
// to stays as it was, byte for byte.
//
// On Windows the link is a junction. Windows links cannot be made under
// Wine (CreateSymbolicLinkW makes nothing, junctions are refused), but a
// Unix symbolic link in the drive folder is one to Wine: the listing marks
// it as a reparse point and every open follows it. So there the tests
// plant one with the Unix shell of the machine Wine runs on. Wine renames
// relative to a folder handle by the path it recorded for the folder, so
// the cases whose last step is a rename into the folder held (the copy's
// folder swapped, the move) show only on Windows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FolderHandle.h"
#include "platform/win32/WinPrimitives.h"
#include "platform/win32/tests/WinFixture.h"

// After the component's headers: winioctl.h needs the types of windows.h,
// which they include with the project's settings.
// clang-format off
#include <winioctl.h>
// clang-format on

namespace {

namespace core = platform::core;
using zk_test::FailureOf;
using zk_test::U;
using zk_test::W;

// The Windows primitives with a step run once a chosen folder is held: the
// `nth` OpenChild of the name `at` that opens a folder, or the Move into a
// folder held for it of an entry of that name.
class InterruptedTrees final : public platform::win32::WinPrimitives {
 public:
  std::unique_ptr<core::FolderHandle> OpenChild(core::FolderHandle& holder, const std::string& name,
                                                core::Follow follow) override {
    std::unique_ptr<core::FolderHandle> child = WinPrimitives::OpenChild(holder, name, follow);
    if (child && name == at && --nth == 0 && step) std::exchange(step, nullptr)();
    return child;
  }
  bool Move(core::FolderHandle& from, const std::string& name, core::FolderHandle& to,
            const std::string& toName, bool acrossFileSystems) override {
    if (name == at && step) std::exchange(step, nullptr)();
    return WinPrimitives::Move(from, name, to, toName, acrossFileSystems);
  }
  std::string at;
  int nth = 1;
  std::function<void()> step;
};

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

class WinSwaps : public zk_test::WinScratch {
 protected:
  void SetUp() override {
    WinScratch::SetUp();
    wine_ = !UnixPathOf(root_).empty();
    if (!wine_) {
      ASSERT_TRUE(CreateDirectoryW(W(P("j")).c_str(), nullptr));
      const bool junctions = MakeJunction(W(P("j")), W(root_));
      RemoveDirectoryW(W(P("j")).c_str());
      if (!junctions) GTEST_SKIP() << "no junctions here: " << GetLastError();
    }
  }
  void TearDown() override {
    Unplant();
    WinScratch::TearDown();
  }

  // Takes the links planted away (Windows removes a junction as itself;
  // Wine deletes what a link leads to, so its Unix side removes them).
  void Unplant() {
    if (wine_) {
      for (const std::string& link : links_) Shell("rm -f '" + UnixPathOf(P(link)) + "'");
    }
    links_.clear();
  }

  // Runs `script` with the Unix shell and waits until it is through (a
  // marker file it makes last: Wine gives no exit code of a Unix process).
  void Shell(const std::string& script) const {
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
  void Plant(const std::string& link, const std::string& victim) {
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
  void Swap(const std::string& held, const std::string& aside, const std::string& victim) {
    ASSERT_TRUE(
        MoveFileExW((L"\\\\?\\" + W(P(held))).c_str(), (L"\\\\?\\" + W(P(aside))).c_str(), 0))
        << GetLastError();
    Plant(held, victim);
  }

  // Every file below `folder`, by its path below it, with its bytes.
  std::map<std::string, std::string> Files(const std::string& folder) const {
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

  bool wine_ = false;
  std::vector<std::string> links_;
};

using Tree = std::map<std::string, std::string>;

// The tree "t" (sub\mine.txt, sub\deeper\d.txt, top.txt) and, outside it,
// the victim "v" with a file of the same name as one of the held folder.
// Each walk is interrupted once the folder `at` is held (the `nth` such
// opening; for the move, the folder the tree is moved into), that folder
// is renamed to `aside` and a link to "v" put in its place. A walk by
// paths would then delete, read or write through the link; the walk on
// handles stays in the folder it holds.
TEST_F(WinSwaps, AHeldFolderSwappedForALinkRedirectsNothing) {
  const Tree victim = {{"mine.txt", "the victim's"}, {"other.txt", "the victim's other"}};
  const struct Case {
    const char* what;
    bool underWine;  // whether Wine shows it
    const char* at;
    int nth;
    const char* held;   // the folder swapped, below the scratch folder
    const char* aside;  // where it goes
    std::function<void(platform::FileSystem&)> run;
    std::function<void()> check;  // what the walk did in the folders it held
  } cases[] = {
      {"DeleteFolder", true, "sub", 1, "t\\sub", "t-sub-aside",
       [this](platform::FileSystem& fs) { FailureOf([&] { fs.DeleteFolder(P("t"), false); }); },
       [] {}},
      {"CopyFolder, the source's folder swapped", true, "sub", 1, "t\\sub", "t-sub-aside",
       [this](platform::FileSystem& fs) {
         EXPECT_EQ(FailureOf([&] { fs.CopyFolder(P("t"), P("c"), false); }), 0);
       },
       [this] {
         EXPECT_EQ(Files("c"), (Tree{{"sub\\", ""},
                                     {"sub\\deeper\\", ""},
                                     {"sub\\deeper\\d.txt", "deeper"},
                                     {"sub\\mine.txt", "mine"},
                                     {"top.txt", "top"}}))
             << "the copy is of the folder held";
       }},
      {"CopyFolder, the copy's folder swapped", false, "sub", 2, "c\\sub", "c-sub-aside",
       [this](platform::FileSystem& fs) {
         FailureOf([&] { fs.CopyFolder(P("t"), P("c"), false); });
       },
       [this] {
         EXPECT_EQ(Files("c-sub-aside"),
                   (Tree{{"deeper\\", ""}, {"deeper\\d.txt", "deeper"}, {"mine.txt", "mine"}}))
             << "the copy went into the folder held";
       }},
      {"MoveFolder into a folder held", false, "t", 1, "d", "d-aside",
       [this](platform::FileSystem& fs) { FailureOf([&] { fs.MoveFolder(P("t"), P("d\\t")); }); },
       [this] { EXPECT_EQ(Files("d-aside\\t")["sub\\mine.txt"], "mine"); }},
      {"Size", true, "sub", 1, "t\\sub", "t-sub-aside",
       [this](platform::FileSystem& fs) {
         std::int64_t size = -1;
         EXPECT_EQ(FailureOf([&] { size = fs.GetFolder(P("t"))->Size(); }), 0);
         EXPECT_EQ(size, 4 + 6 + 3) << "the sizes of the folder held";
       },
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (wine_ && !c.underWine) continue;
    for (const char* folder : {"t", "t\\sub", "t\\sub\\deeper", "v", "d"}) {
      ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(P(folder))).c_str(), nullptr)) << folder;
    }
    Put("t\\sub\\mine.txt", "mine");
    Put("t\\sub\\deeper\\d.txt", "deeper");
    Put("t\\top.txt", "top");
    for (const auto& [name, bytes] : victim) Put("v\\" + name, bytes);

    auto trees = std::make_shared<InterruptedTrees>();
    trees->at = c.at;
    trees->nth = c.nth;
    trees->step = [&] { Swap(c.held, c.aside, "v"); };
    platform::Ref<platform::FileSystem> fs = core::MakeComponent(trees);
    c.run(*fs);
    EXPECT_FALSE(trees->step) << "the step ran";
    EXPECT_EQ(Files("v"), victim) << "the folder behind the link is untouched";
    c.check();

    Unplant();
    for (const std::string& name : Names()) zk_test::RemoveTree(W(P(name)));
  }
}

// A link inside a tree (one the listing marks as a reparse point) is never
// walked into: Size does not count what it leads to, and neither a copy nor
// a delete of the tree reads or changes the folder behind it. (Windows
// deletes the junction itself and copies it as a junction; Wine deletes
// and renames what a Unix link leads to, so there the delete of the link
// fails on the victim, which is not empty, and its copy fails.)
TEST_F(WinSwaps, ALinkInATreeIsNeverWalkedInto) {
  const Tree victim = {{"mine.txt", "the victim's"}, {"deeper\\", ""}, {"deeper\\d.txt", "deep"}};
  const struct {
    const char* what;
    std::function<void(platform::FileSystem&)> run;
  } cases[] = {
      {"Size",
       [this](platform::FileSystem& fs) {
         std::int64_t size = -1;
         EXPECT_EQ(FailureOf([&] { size = fs.GetFolder(P("t"))->Size(); }), 0);
         EXPECT_EQ(size, 4) << "the link is no folder of the tree";
       }},
      {"CopyFolder",
       [this](platform::FileSystem& fs) {
         FailureOf([&] { fs.CopyFolder(P("t"), P("c"), false); });
       }},
      {"DeleteFolder",
       [this](platform::FileSystem& fs) { FailureOf([&] { fs.DeleteFolder(P("t"), true); }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"t", "v", "v\\deeper"}) {
      ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(P(folder))).c_str(), nullptr)) << folder;
    }
    Put("t\\mine.txt", "mine");
    Put("v\\mine.txt", "the victim's");
    Put("v\\deeper\\d.txt", "deep");
    Plant("t\\link", "v");

    c.run(*fs_);
    EXPECT_EQ(Files("v"), victim) << "the folder behind the link is untouched";

    Unplant();
    for (const std::string& name : Names()) zk_test::RemoveTree(W(P(name)));
  }
}

// List takes a link as what it leads to, asked relative to the folder held,
// unless links are not followed: a link to a folder is a folder then, and
// a dangling link is nothing (Wine lists no dangling Unix link at all).
TEST_F(WinSwaps, ListTakesALinkAsWhatItLeadsTo) {
  for (const char* folder : {"t", "t\\sub", "v", "gone"}) {
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(P(folder))).c_str(), nullptr)) << folder;
  }
  Put("t\\f.txt", "f");
  Put("v\\inside.txt", "v");
  Plant("t\\link", "v");
  Plant("t\\dangling", "gone");
  ASSERT_TRUE(RemoveDirectoryW((L"\\\\?\\" + W(P("gone"))).c_str())) << GetLastError();

  platform::win32::WinPrimitives primitives;
  const std::unique_ptr<core::FolderHandle> folder = primitives.Open(P("t"), core::Access::kList);
  using Names = std::vector<std::string>;
  const struct {
    core::EntryKind kind;
    const char* pattern;
    core::Follow follow;
    Names names;
  } cases[] = {
      {core::EntryKind::kFolder, "*", core::Follow::kLinks, {"link", "sub"}},
      {core::EntryKind::kFolder, "*", core::Follow::kNever, {"sub"}},
      {core::EntryKind::kLink, "*", core::Follow::kNever,
       wine_ ? Names{"link"} : Names{"dangling", "link"}},
      {core::EntryKind::kLink, "*", core::Follow::kLinks, {}},
      {core::EntryKind::kFile, "*", core::Follow::kLinks, {"f.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primitives.List(*folder, c.kind, c.pattern, c.follow), c.names)
        << static_cast<int>(c.kind) << " " << c.pattern << " " << static_cast<int>(c.follow);
  }
  EXPECT_EQ(fs_->GetFolder(P("t"))->SubFolders()->Count(), 2);
  EXPECT_EQ(Files("v"), (Tree{{"inside.txt", "v"}}));
}
}  // namespace
