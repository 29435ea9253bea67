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
#include "platform/win32/tests/WinLinks.h"

namespace {

namespace core = platform::core;
using zk_test::FailureOf;
using zk_test::U;
using zk_test::W;

// The Windows primitives with a step run once a chosen folder is held: the
// `nth` OpenChild of the name `at` that opens a folder, the Move into a
// folder held for it of an entry of that name, or the Open of a folder by a
// path that ends in `at`.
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
  std::unique_ptr<core::FolderHandle> Open(const std::string& full, core::Access access) override {
    std::unique_ptr<core::FolderHandle> folder = WinPrimitives::Open(full, access);
    if (full.size() >= at.size() && full.compare(full.size() - at.size(), at.size(), at) == 0 &&
        step) {
      std::exchange(step, nullptr)();
    }
    return folder;
  }
  std::string at;
  int nth = 1;
  std::function<void()> step;
};

using Tree = std::map<std::string, std::string>;

class WinSwaps : public zk_test::WinLinks {
 protected:
  // Runs `run` on a component over `trees`, then asks that its step ran,
  // that the victim "v" is still `victim` and what `check` asks; the
  // scratch folder is emptied afterwards.
  void RunInterrupted(const std::shared_ptr<InterruptedTrees>& trees, const Tree& victim,
                      const std::function<void(platform::FileSystem&)>& run,
                      const std::function<void()>& check) {
    platform::Ref<platform::FileSystem> fs = core::MakeComponent(trees);
    run(*fs);
    EXPECT_FALSE(trees->step) << "the step ran";
    EXPECT_EQ(Files("v"), victim) << "the folder behind the link is untouched";
    check();
    Unplant();
    for (const std::string& name : Names()) zk_test::RemoveTree(W(P(name)));
  }
};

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
    ASSERT_NO_FATAL_FAILURE(MakeFolders({"t", "t\\sub", "t\\sub\\deeper", "v", "d"}));
    Put("t\\sub\\mine.txt", "mine");
    Put("t\\sub\\deeper\\d.txt", "deeper");
    Put("t\\top.txt", "top");
    for (const auto& [name, bytes] : victim) Put("v\\" + name, bytes);

    auto trees = std::make_shared<InterruptedTrees>();
    trees->at = c.at;
    trees->nth = c.nth;
    trees->step = [&] { Swap(c.held, c.aside, "v"); };
    RunInterrupted(trees, victim, c.run, c.check);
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
    ASSERT_NO_FATAL_FAILURE(MakeFolders({"t", "v", "v\\deeper"}));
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
  ASSERT_NO_FATAL_FAILURE(MakeFolders({"t", "t\\sub", "v", "gone"}));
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
// The folder of a file operation, held once the resolver has reached it,
// renamed away and replaced by a link to the victim "v" before the
// operation acts in it: the operation reads and changes the folder it
// holds, never the victim. The folder of a wildcard is held without delete
// sharing, so it cannot be renamed away at all while it is listed. (Under
// Wine a delete in the folder renamed away silently does nothing, and a
// rename of an entry of it, or into it, goes by Wine's record of the
// folder's path, which now runs through the link: there the cases ask only
// that the victim is untouched, and the renames are left to Windows.)
TEST_F(WinSwaps, AFolderHeldForItsEntriesSwappedForALinkRedirectsNothing) {
  const Tree victim = {{"mine.txt", "the victim's"}, {"other.txt", "the victim's other"}};
  const struct Case {
    const char* what;
    bool underWine;
    bool renamable;  // whether the folder held may be renamed away
    std::function<void(platform::FileSystem&)> run;
    std::function<void()> check;  // what the operation did in the folder it held
  } cases[] = {
      {"DeleteFile", true, true,
       [this](platform::FileSystem& fs) {
         FailureOf([&] { fs.DeleteFile(P("f\\mine.txt"), false); });
       },
       [] {}},
      {"DeleteFile, a wildcard", true, false,
       [this](platform::FileSystem& fs) {
         EXPECT_EQ(FailureOf([&] { fs.DeleteFile(P("f\\*.txt"), false); }), 0);
       },
       [this] { EXPECT_FALSE(Exists("f\\mine.txt")) << "the match went from the folder held"; }},
      {"CopyFile from it", true, true,
       [this](platform::FileSystem& fs) {
         EXPECT_EQ(FailureOf([&] { fs.CopyFile(P("f\\mine.txt"), P("copy.txt"), false); }), 0);
       },
       [this] { EXPECT_EQ(Get("copy.txt"), "mine") << "the copy is of the file held"; }},
      {"MoveFile from it", false, true,
       [this](platform::FileSystem& fs) {
         FailureOf([&] { fs.MoveFile(P("f\\mine.txt"), P("moved.txt")); });
       },
       [this] { EXPECT_EQ(Get("moved.txt"), "mine") << "the file moved is the one held"; }},
      {"CopyFile into it", false, true,
       [this](platform::FileSystem& fs) {
         EXPECT_EQ(FailureOf([&] { fs.CopyFile(P("here.txt"), P("f\\mine.txt"), true); }), 0);
       },
       [this] {
         EXPECT_EQ(Get("f-aside\\mine.txt"), "here") << "the copy went into the folder held";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (wine_ && !c.underWine) continue;
    ASSERT_NO_FATAL_FAILURE(MakeFolders({"f", "v"}));
    Put("f\\mine.txt", "mine");
    Put("here.txt", "here");
    for (const auto& [name, bytes] : victim) Put("v\\" + name, bytes);

    auto trees = std::make_shared<InterruptedTrees>();
    trees->at = "\\f";
    trees->step = [&] {
      if (c.renamable) return Swap("f", "f-aside", "v");
      EXPECT_FALSE(
          MoveFileExW((L"\\\\?\\" + W(P("f"))).c_str(), (L"\\\\?\\" + W(P("f-aside"))).c_str(), 0))
          << "a folder held for a listing is renamed";
    };
    RunInterrupted(trees, victim, c.run, c.check);
  }
}

}  // namespace
