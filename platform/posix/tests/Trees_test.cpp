// DeleteFolder, CopyFolder, MoveFolder and a folder's Size of the POSIX
// component on real trees: links inside a tree, trees deeper than any path
// and than the descriptors a process may hold, a tree that another user
// rearranges while root walks it, and a move across file systems killed
// half-way.
#include "platform/core/Trees.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/core/Component.h"
#include "platform/posix/PosixPrimitives.h"
#include "platform/posix/tests/NativeFixture.h"
#include "testsupport/Processes.h"
#include "testsupport/SmallDisk.h"

namespace {

using zk_test::Snapshot;

using namespace platform::err;
using zk_test::FailureOf;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// A folder on another file system (/dev/shm), removed with the object;
// Path() is "" where there is none.
class OtherFileSystem {
 public:
  explicit OtherFileSystem(const std::string& beside) {
    char tmpl[] = "/dev/shm/zk-trees-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return;
    struct stat a, b;
    if (::stat(beside.c_str(), &a) == 0 && ::stat(tmpl, &b) == 0 && a.st_dev != b.st_dev) {
      path_ = tmpl;
    } else {
      ::rmdir(tmpl);
    }
  }
  ~OtherFileSystem() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A chain of `depth` folders "d" below `top` (made here) with the file
// "end" at the bottom, made one descriptor at a time: no path of it is
// ever spelt out, it would be far longer than PATH_MAX.
bool MakeDeepTree(const std::string& top, int depth) {
  if (::mkdir(top.c_str(), 0755) != 0) return false;
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; fd >= 0 && level < depth; ++level) {
    if (::mkdirat(fd, "d", 0755) != 0) break;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  const int file = ::openat(fd, "end", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool made = file >= 0 && ::write(file, "bottom", 6) == 6;
  if (file >= 0) ::close(file);
  ::close(fd);
  return made;
}

// How many folders "d" lie below `top`, one in the other, or -1 where a
// level holds anything but the next "d" (and the file "end" with "bottom"
// at the bottom).
int DeepTreeDepth(const std::string& top) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int depth = 0;
  while (fd >= 0) {
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) break;
    ::close(fd);
    fd = next;
    ++depth;
  }
  if (fd < 0) return -1;
  char bytes[16] = {};
  const int file = ::openat(fd, "end", O_RDONLY | O_CLOEXEC);
  const bool bottom =
      file >= 0 && ::read(file, bytes, sizeof bytes) == 6 && std::string(bytes) == "bottom";
  if (file >= 0) ::close(file);
  ::close(fd);
  return bottom ? depth : -1;
}

class Trees : public zk_test::NativeTest {
 protected:
  // A small tree with what a walk must not follow:
  //   tree/a.txt, tree/sub/b.txt, tree/sub/deeper/c.txt, tree/empty/
  //   tree/to-outside  -> the folder outside/ (with its file keep.txt)
  //   tree/sub/to-file -> outside/keep.txt
  //   tree/dangling    -> a name that is not there
  void MakeTreeWithLinks() {
    for (const char* d : {"tree", "tree/sub", "tree/sub/deeper", "tree/empty", "outside"}) {
      MakeTestFolder(d);
    }
    Put("tree/a.txt", "alpha");
    Put("tree/sub/b.txt", "beta");
    Put("tree/sub/deeper/c.txt", "gamma");
    Put("outside/keep.txt", "kept");
    Link(P("outside"), "tree/to-outside");
    Link(P("outside/keep.txt"), "tree/sub/to-file");
    Link("nowhere", "tree/dangling");
  }
};

TEST_F(Trees, LinksInsideATreeAreDeletedAndCopiedAsLinks) {
  MakeTreeWithLinks();
  const auto outside = Snapshot(P("outside"));
  const auto tree = Snapshot(P("tree"));

  fs_->CopyFolder(P("tree"), P("copy"), false);
  EXPECT_EQ(Snapshot(P("copy")), tree) << "links copied as links, with their targets";
  EXPECT_TRUE(fs::is_symlink(P("copy/to-outside")));

  fs_->DeleteFolder(P("tree"), false);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_EQ(Snapshot(P("outside")), outside) << "nothing followed out of the tree";

  // A final link to a folder goes as the link; what it leads to stays.
  Link(P("copy"), "link-to-copy");
  fs_->DeleteFolder(P("link-to-copy"), true);
  EXPECT_FALSE(Exists("link-to-copy"));
  EXPECT_EQ(Snapshot(P("copy")), tree);
}

TEST_F(Trees, CopiesKeepModesTimesAndHoles) {
  MakeTestFolder("src");
  MakeTestFolder("src/locked");
  Put("src/locked/inside", "in a folder that may not be written");
  Put("src/script", "#!/bin/sh\n", 0751);
  const int sparse = ::open(P("src/sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
  ASSERT_GE(sparse, 0);
  ASSERT_EQ(::pwrite(sparse, "x", 1, off_t{64} << 20), 1);
  ::close(sparse);
  ASSERT_EQ(::chmod(P("src/locked").c_str(), 0555), 0);
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("src/locked").c_str(), old, 0), 0);

  fs_->CopyFolder(P("src"), P("dst"), false);
  EXPECT_EQ(Get("dst/locked/inside"), "in a folder that may not be written");
  EXPECT_EQ(Mode("dst/locked"), 0555) << "the mode only after the folder was filled";
  EXPECT_EQ(Mode("dst/script"), 0751);
  EXPECT_EQ(Mode("dst/sparse"), 0640);
  struct stat st;
  ASSERT_EQ(::stat(P("dst/locked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(::stat(P("dst/sparse").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, (off_t{64} << 20) + 1);
  EXPECT_LT(st.st_blocks * 512, off_t{1} << 20) << "the hole kept";
  ASSERT_EQ(::chmod(P("src/locked").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(P("dst/locked").c_str(), 0755), 0);
}

// The same cases on one file system (one rename) and across two (a copy,
// then the delete): the same outcome, and a refused move changes nothing.
TEST_F(Trees, MovesOnOneAndAcrossFileSystems) {
  OtherFileSystem other(dir_);
  struct Case {
    const char* what;
    std::string destination;  // "" where the case cannot run here
  } cases[] = {{"one file system", P("moved")},
               {"across file systems", other.Path().empty() ? "" : other.Path() + "/moved"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.destination.empty()) {
      std::printf("[ SKIPPED  ] %s: no /dev/shm on another file system\n", c.what);
      continue;
    }
    MakeTreeWithLinks();
    const auto tree = Snapshot(P("tree"));
    // An existing destination is never merged into nor replaced.
    ASSERT_EQ(::mkdir(c.destination.c_str(), 0755), 0);
    EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("tree"), c.destination); }), kFileAlreadyExists);
    EXPECT_EQ(Snapshot(P("tree")), tree);
    ASSERT_EQ(::rmdir(c.destination.c_str()), 0);

    fs_->MoveFolder(P("tree"), c.destination);
    EXPECT_FALSE(Exists("tree"));
    EXPECT_EQ(Snapshot(c.destination), tree);
    const fs::path parent = fs::path(c.destination).parent_path();
    for (const auto& e : fs::directory_iterator(parent)) {
      EXPECT_NE(e.path().filename().string().rfind(".zk-", 0), 0u) << "left behind: " << e.path();
    }
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_NE(e.path().filename().string().rfind(".zk-", 0), 0u) << "left behind: " << e.path();
    }
    std::error_code ec;
    fs::remove_all(c.destination, ec);
    fs::remove_all(P("outside"), ec);
  }
}

// How the walks of the deep-tree cases run: at a limit of 64 descriptors
// the pool has no handles and the walk is the serial one; at 256 four
// threads take every folder from the first entry on.
struct DeepCase {
  rlim_t descriptors;
  platform::core::TreeWorkers workers;
};
constexpr DeepCase kDeepCases[] = {{64, {}}, {256, {4, 0}}};

void SetWorkers(const platform::Ref<platform::FileSystem>& fs,
                const platform::core::TreeWorkers& workers) {
  dynamic_cast<platform::core::Component&>(*fs).SetTreeWorkers(workers);
}

// A tree 10,000 folders deep, in a process that may hold 64 descriptors:
// copied, moved (by a rename, and across file systems) and deleted. Its
// paths are five times PATH_MAX. Once more at 256 descriptors with the
// walk on four threads.
TEST_F(Trees, TenThousandLevelsWithSixtyFourDescriptors) {
  constexpr int kDepth = 10000;
  for (const DeepCase& c : kDeepCases) {
    ASSERT_TRUE(MakeDeepTree(P("deep"), kDepth));
    ASSERT_EQ(DeepTreeDepth(P("deep")), kDepth);
    OtherFileSystem other(dir_);
    const int code = zk_test::RunInChild([&] {
      const struct rlimit few = {c.descriptors, c.descriptors};
      if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return 1;
      SetWorkers(fs_, c.workers);
      const auto step = [](int failed, const std::function<void()>& body) {
        if (FailureOf(body) != 0) throw failed;
      };
      try {
        step(10, [&] { fs_->CopyFolder(P("deep"), P("copy"), false); });
        if (DeepTreeDepth(P("copy")) != kDepth) return 11;
        step(20, [&] { fs_->MoveFolder(P("copy"), P("renamed")); });
        if (DeepTreeDepth(P("renamed")) != kDepth) return 21;
        if (!other.Path().empty()) {
          step(30, [&] { fs_->MoveFolder(P("renamed"), other.Path() + "/across"); });
          if (DeepTreeDepth(other.Path() + "/across") != kDepth || Exists("renamed")) return 31;
          step(40, [&] { fs_->DeleteFolder(other.Path() + "/across", false); });
        } else {
          step(40, [&] { fs_->DeleteFolder(P("renamed"), false); });
        }
        step(50, [&] { fs_->DeleteFolder(P("deep"), false); });
        if (Exists("deep")) return 51;
      } catch (int failed) {
        return failed;
      }
      return 0;
    });
    EXPECT_EQ(code, 0) << "10s copy, 20s rename, 30s move across, 40s and 50s delete; "
                       << c.descriptors << " descriptors";
    if (Exists("deep")) fs_->DeleteFolder(P("deep"), true);
  }
}

// The Size of a tree 10,000 folders deep, in a process that may hold 64
// descriptors (and at 256 with four threads). Every level holds a file of
// its own size, every 100th a folder without folders (left without ".."),
// every 1,000th links to a large file and to a folder outside, which count
// for nothing.
TEST_F(Trees, SizeOfTenThousandLevelsWithSixtyFourDescriptors) {
  constexpr int kDepth = 10000;
  ASSERT_TRUE(MakeDeepTree(P("deep"), kDepth));
  MakeTestFolder("outside");
  Put("outside/inside", std::string(4096, 'o'));
  {
    const int big = ::open(P("outside/big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(big, 0);
    ASSERT_EQ(::ftruncate(big, off_t{1} << 40), 0);
    ::close(big);
  }
  std::int64_t expected = 6;  // "end" at the bottom
  int fd = ::open(P("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; fd >= 0 && level <= kDepth; ++level) {
    const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0) << level;
    ASSERT_EQ(::ftruncate(file, level), 0);
    ::close(file);
    expected += level;
    if (level % 100 == 0) {
      ASSERT_EQ(::mkdirat(fd, "leaf", 0755), 0);
      const int inLeaf = ::openat(fd, "leaf/g", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ASSERT_GE(inLeaf, 0);
      ASSERT_EQ(::write(inLeaf, "leaf", 4), 4);
      ::close(inLeaf);
      expected += 4;
    }
    if (level % 1000 == 0) {
      ASSERT_EQ(::symlinkat(P("outside/big").c_str(), fd, "big"), 0);
      ASSERT_EQ(::symlinkat(P("outside").c_str(), fd, "outside"), 0);
    }
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  ASSERT_LT(fd, 0) << "walked past the bottom";
  for (const DeepCase& c : kDeepCases) {
    const int code = zk_test::RunInChild([&] {
      const struct rlimit few = {c.descriptors, c.descriptors};
      if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return 1;
      SetWorkers(fs_, c.workers);
      std::int64_t size = -1;
      if (const std::int32_t number =
              FailureOf([&] { size = fs_->GetFolder(P("deep"))->Size(); })) {
        return 100 + number;
      }
      return size == expected ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "2 a wrong sum, 100 + the failure number; " << c.descriptors
                       << " descriptors";
  }
  fs_->DeleteFolder(P("deep"), true);  // at once, not path by path as the fixture would
}

// The POSIX primitives with a step run before the walk opens a folder by
// its name: the moment another process rearranges the tree.
class InterruptedTrees final : public platform::posix::PosixPrimitives {
 public:
  std::unique_ptr<platform::core::FolderHandle> OpenChild(platform::core::FolderHandle& folder,
                                                          const std::string& name,
                                                          platform::core::Follow follow) override {
    if (name == at && step) std::exchange(step, nullptr)();
    return PosixPrimitives::OpenChild(folder, name, follow);
  }
  std::string at;
  std::function<void()> step;
};

// A tree rearranged while its size is summed: a folder that goes, or turns
// into a link, before the walk reaches it is passed over; one moved
// elsewhere while the walk is below it stops the walk with 75 instead of
// leading it on into the folder it was moved to.
TEST_F(Trees, SizeOfATreeRearrangedDuringTheWalk) {
  struct Case {
    const char* what;
    const char* at;  // the folder whose opening the step comes before
    std::function<void()> step;
    std::int64_t size;  // -1: the walk fails with 75
  } cases[] = {
      {"nothing changed", "", [] {}, 1 + 2 + 10 + 100},
      {"a folder removed", "x", [&] { fs::remove_all(P("tree/a/x")); }, 1 + 2 + 100},
      {"a folder swapped for a link", "x",
       [&] {
         ASSERT_EQ(::rename(P("tree/a/x").c_str(), P("x.aside").c_str()), 0);
         Link(P("elsewhere"), "tree/a/x");
       },
       1 + 2 + 100},
      {"a folder moved away above the walk", "c",
       [&] { ASSERT_EQ(::rename(P("tree/a/b").c_str(), P("elsewhere/b").c_str()), 0); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* d :
         {"tree", "tree/a", "tree/a/b", "tree/a/b/c", "tree/a/x", "elsewhere", "elsewhere/x"}) {
      MakeTestFolder(d);
    }
    Put("tree/a/b/c/in-c", "1");
    Put("tree/a/b/in-b", "22");
    Put("tree/a/x/in-x", std::string(10, 'x'));
    Put("tree/top", std::string(100, 't'));
    Put("elsewhere/x/more", std::string(1000, 'e'));
    Put("elsewhere/y", std::string(10000, 'e'));

    InterruptedTrees trees;
    trees.at = c.at;
    trees.step = c.step;
    std::int64_t size = -1;
    const std::int32_t number = FailureOf([&] {
      size =
          platform::core::MeasureTree(trees, trees.Open(P("tree"), platform::core::Access::kRead));
    });
    EXPECT_EQ(number, c.size < 0 ? kPathFileAccess : 0);
    if (c.size >= 0) {
      EXPECT_EQ(size, c.size);
    }
    std::error_code ec;
    for (const char* d : {"tree", "elsewhere", "x.aside"}) fs::remove_all(P(d), ec);
  }
}

TEST_F(Trees, AReadOnlyFileStopsADeleteWithoutForce) {
  MakeTestFolder("tree");
  MakeTestFolder("tree/sub");
  Put("tree/sub/locked", "read-only", 0444);
  for (int i = 0; i < 3; ++i) Put("tree/f" + std::to_string(i), "writable");
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("tree"), false); }), kPermissionDenied);
  EXPECT_EQ(Entries("tree"), Names{"sub"}) << "what went before the read-only file stays gone";
  EXPECT_EQ(Get("tree/sub/locked"), "read-only");
  fs_->DeleteFolder(P("tree"), true);
  EXPECT_FALSE(Exists("tree"));
}

// Another user's link as the folder named: DeleteFolder removes the link
// and nothing it leads to; CopyFolder does not read through it (the trust
// rule refuses it, 70); MoveFolder moves the link itself.
TEST_F(Trees, AnotherUsersLinkAsTheTopIsNeverWalked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root as the victim and nobody as the attacker";
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  MakeTreeWithLinks();
  ASSERT_EQ(::chmod(P("tree").c_str(), 0700), 0);
  MakeTestFolder("sticky");
  ASSERT_EQ(::chmod(P("sticky").c_str(), 01777), 0);
  const auto tree = Snapshot(P("tree"));
  ASSERT_TRUE(
      zk_test::PlantLinksUnprivileged({{P("tree"), P("sticky/x")}, {P("tree"), P("sticky/y")}}));

  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("sticky/x"), P("copy"), true); }), kPermissionDenied);
  EXPECT_FALSE(Exists("copy"));
  fs_->MoveFolder(P("sticky/y"), P("sticky/z"));
  EXPECT_TRUE(fs::is_symlink(P("sticky/z")));
  for (const char* link : {"sticky/x", "sticky/z"}) {
    fs_->DeleteFolder(P(link), false);
    EXPECT_FALSE(Exists(link)) << link;
  }
  EXPECT_EQ(Snapshot(P("tree")), tree) << "nothing behind the links touched";
}

// The test's folder (0755, root's) holds the victim, root's folder of
// files, and shared/, nobody's, with a tree of 20,000 entries whose
// folders nobody swaps for links to the victim in a loop while root
// deletes and copies the tree. Whatever root's operations end with, the
// victim stays as it was and no byte of it reaches the copy.
TEST_F(Trees, AFolderSwappedForALinkDuringTheWalkRedirectsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root as the victim and nobody as the attacker";
  constexpr int kFolders = 200;
  constexpr int kFilesPerFolder = 99;
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  MakeTestFolder("victim");
  MakeTestFolder("victim/inner");
  for (int i = 0; i < 20; ++i) Put("victim/v" + std::to_string(i), "victim's secret");
  Put("victim/inner/deep", "victim's secret");
  const auto victim = Snapshot(P("victim"));

  const auto makeTree = [&](const std::string& top) {
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(::chown(top.c_str(), 65534, 65534), 0);
    for (int d = 0; d < kFolders; ++d) {
      const std::string folder = top + "/d" + std::to_string(d);
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const int fd = ::open((folder + "/f" + std::to_string(f)).c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "tree", 4), 4);
        ::close(fd);
      }
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
  };
  MakeTestFolder("shared");
  ASSERT_EQ(::chown(P("shared").c_str(), 65534, 65534), 0);

  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"DeleteFolder", [&] { fs_->DeleteFolder(P("shared/tree"), true); }},
      {"CopyFolder", [&] { fs_->CopyFolder(P("shared/tree"), P("copy"), true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeTree(P("shared/tree"));
    const std::string tree = P("shared/tree");
    const std::string target = P("victim");
    ::fflush(nullptr);
    const pid_t attacker = ::fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(1);
      }
      for (unsigned round = 0;; ++round) {
        const std::string d = tree + "/d" + std::to_string(round % kFolders);
        const std::string aside = d + ".aside";
        if (::rename(d.c_str(), aside.c_str()) == 0) {
          if (::symlink(target.c_str(), d.c_str()) == 0) {
            ::usleep(50);
            ::unlink(d.c_str());
          }
          ::rename(aside.c_str(), d.c_str());
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int32_t number = FailureOf(c.run);
    ::kill(attacker, SIGKILL);
    ::waitpid(attacker, nullptr, 0);
    EXPECT_TRUE(number == 0 || number == kPathFileAccess) << number;

    EXPECT_EQ(Snapshot(P("victim")), victim) << "the victim stays as it was";
    if (Exists("copy")) {
      for (const auto& [path, bytes] : Snapshot(P("copy"))) {
        EXPECT_NE(bytes, "victim's secret") << "copied through a link: " << path;
      }
    }
    std::error_code ec;
    fs::remove_all(P("shared/tree"), ec);
    fs::remove_all(P("copy"), ec);
  }
}

// A move across file systems killed at several moments: at every one, the
// source is whole under its name or the destination is whole under its
// name, and never is either name left holding a part of the tree.
TEST_F(Trees, AMoveAcrossFileSystemsKilledAnywhereLeavesOneWholeTree) {
  OtherFileSystem other(dir_);
  if (other.Path().empty()) GTEST_SKIP() << "no /dev/shm on another file system";
  MakeTestFolder("tree");
  const std::string block(16 * 1024, 'b');
  for (int d = 0; d < 40; ++d) {
    MakeTestFolder("tree/d" + std::to_string(d));
    for (int f = 0; f < 50; ++f) {
      Put("tree/d" + std::to_string(d) + "/f" + std::to_string(f), block + std::to_string(f));
    }
  }
  const auto tree = Snapshot(P("tree"));
  const std::string destination = other.Path() + "/moved";
  int killedDuring = 0;
  std::map<std::string, int> outcomes;  // which names held the tree after a kill
  for (const int delayMs : {0, 2, 5, 10, 20, 40, 80, 160, 320}) {
    SCOPED_TRACE(delayMs);
    ::fflush(nullptr);
    const pid_t mover = ::fork();
    ASSERT_GE(mover, 0);
    if (mover == 0) {
      fs_->MoveFolder(P("tree"), destination);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(mover, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(mover, &status, 0), mover);
    if (WIFSIGNALED(status)) ++killedDuring;

    const bool sourceThere = Exists("tree");
    const bool destinationThere = fs::exists(fs::symlink_status(destination));
    ASSERT_TRUE(sourceThere || destinationThere) << "both names gone";
    ++outcomes[std::string(sourceThere ? "source" : "") + (destinationThere ? "+destination" : "")];
    if (sourceThere) {
      EXPECT_EQ(Snapshot(P("tree")), tree) << "the source is whole";
    }
    if (destinationThere) {
      EXPECT_EQ(Snapshot(destination), tree) << "the destination is whole";
    }
    // What a kill leaves under hidden names goes; a moved tree comes back
    // for the next round.
    std::error_code ec;
    for (const std::string& folder : {dir_, other.Path()}) {
      for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(".zk-", 0) == 0) fs::remove_all(e.path(), ec);
      }
    }
    if (sourceThere) {
      fs::remove_all(destination, ec);
    } else {
      fs_->MoveFolder(destination, P("tree"));
    }
  }
  EXPECT_GT(killedDuring, 0) << "every move finished before its kill: make the tree larger";
  std::printf("[ figures  ] %d of 9 moves killed;", killedDuring);
  for (const auto& [names, count] : outcomes) std::printf(" %s: %d", names.c_str(), count);
  std::printf("\n");
}

}  // namespace

namespace {

// The bytes of the file `path`, "" where there is none.
std::string ReadIfThere(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files (and the folders, as "name/") of the top level of `folder`
// whose names start with ".zk-": what a move leaves behind when it goes
// wrong.
Names Hidden(const std::string& folder) {
  Names names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".zk-", 0) == 0) names.push_back(name);
  }
  return names;
}

// The tree "tree" (a.txt, sub/b.txt and the empty folder sub/m) with
// another file system on sub/m: the folder "victim" bound there, or a
// tmpfs holding t.txt.
class MountsInTrees : public Trees, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Trees::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    for (const char* d : {"tree", "tree/sub", "tree/sub/m", "victim", "victim/deeper"}) {
      MakeTestFolder(d);
    }
    Put("tree/a.txt", "alpha");
    Put("tree/sub/b.txt", "beta");
    Put("victim/keep.txt", "kept");
    Put("victim/deeper/more.txt", "more");
    if (std::string(GetParam()) == "bind") {
      bind_ = std::make_unique<zk_test::BindMount>(P("victim"), P("tree/sub/m"));
      if (!bind_->Made()) GTEST_SKIP() << bind_->Why();
    } else {
      disk_ = std::make_unique<zk_test::SmallDisk>(1 << 20, P("tree/sub/m"));
      if (!disk_->Made()) GTEST_SKIP() << disk_->Why();
      Put("tree/sub/m/t.txt", "on the tmpfs");
    }
    mounted_ = Snapshot(P("tree/sub/m"));
    ASSERT_FALSE(mounted_.empty());
  }
  void TearDown() override {
    bind_.reset();
    disk_.reset();
  }
  // What the mount holds is as it was.
  void ExpectMountUntouched() { EXPECT_EQ(Snapshot(P("tree/sub/m")), mounted_); }

  std::unique_ptr<zk_test::BindMount> bind_;
  std::unique_ptr<zk_test::SmallDisk> disk_;
  std::map<std::string, std::string> mounted_;
};

INSTANTIATE_TEST_SUITE_P(BindOrTmpfs, MountsInTrees, ::testing::Values("bind", "tmpfs"));

// DeleteFolder deletes the rest of the tree, keeps the mount with the
// folders on the way to it and fails with 70; the mount itself is refused
// before anything goes.
TEST_P(MountsInTrees, DeleteFolderNeverEntersAMount) {
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("tree/sub/m"), true); }), kPermissionDenied);
  ExpectMountUntouched();
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("tree"), true); }), kPermissionDenied);
  ExpectMountUntouched();
  EXPECT_EQ(Entries("tree"), Names{"sub"});
  EXPECT_EQ(Entries("tree/sub"), Names{"m"});
  if (bind_) {
    EXPECT_EQ(Get("victim/keep.txt"), "kept");
  }
}

// CopyFolder copies the rest and fails with 70; Size counts the rest.
TEST_P(MountsInTrees, CopyFolderAndSizeLeaveAMountOut) {
  EXPECT_EQ(fs_->GetFolder(P("tree"))->Size(), 5 + 4);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("tree"), P("copy"), false); }), kPermissionDenied);
  EXPECT_EQ(Snapshot(P("copy")), (std::map<std::string, std::string>{
                                     {"a.txt", "alpha"}, {"sub", "/"}, {"sub/b.txt", "beta"}}));
  ExpectMountUntouched();
}

// MoveFolder of a tree that holds a mount to another file system, or of
// the mount itself anywhere: 70 before anything is moved. (On one file
// system the tree is renamed, and the mount goes with its folder.)
TEST_P(MountsInTrees, MoveFolderOfAMountOrOfATreeHoldingOneMovesNothing) {
  OtherFileSystem other(dir_);
  if (other.Path().empty()) GTEST_SKIP() << "no /dev/shm on another file system";
  const auto tree = Snapshot(P("tree"));
  const struct {
    const char* source;
    std::string destination;
  } cases[] = {{"tree", other.Path() + "/moved"},
               {"tree/sub/m", other.Path() + "/moved"},
               {"tree/sub/m", P("moved")}};
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P(c.source), c.destination); }), kPermissionDenied)
        << c.source << " to " << c.destination;
    EXPECT_EQ(Snapshot(P("tree")), tree);
    EXPECT_FALSE(fs::exists(c.destination));
    EXPECT_EQ(Hidden(other.Path()), Names{});
  }
  fs_->MoveFolder(P("tree"), P("renamed"));
  EXPECT_EQ(Snapshot(P("renamed")), tree);
}

// A bind mount of a folder of the source as the destination: the look
// from the destination up cannot see that it lies in the source, the walk
// does when it reaches it (5), so the copy stops instead of copying itself
// without end; a move removes its copy and keeps its source.
TEST_F(Trees, ABindMountOfTheSourceAsTheDestinationIsACopyIntoItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  for (const char* d : {"src", "src/deep", "dest"}) MakeTestFolder(d);
  Put("src/a.txt", "alpha");
  Put("src/deep/b.txt", "beta");
  zk_test::BindMount bind(P("src/deep"), P("dest"));
  if (!bind.Made()) GTEST_SKIP() << bind.Why();
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("src"), P("dest/"), false); }), kInvalidCall);
  EXPECT_FALSE(Exists("src/deep/src/deep")) << "the copy went on into itself";
  fs::remove_all(P("src/deep/src"));
  const auto source = Snapshot(P("src"));
  EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("src"), P("dest/src")); }), kInvalidCall);
  EXPECT_EQ(Snapshot(P("src")), source);
  EXPECT_EQ(Hidden(P("dest")), Names{});
}

// Files with several names in a tree: one copy, and the other names are
// names of it, as the source has them. A name whose other names lie
// outside the tree is a file of its own in the copy.
TEST_F(Trees, HardLinksInATreeStayHardLinks) {
  for (const char* d : {"tree", "tree/sub", "outside"}) MakeTestFolder(d);
  Put("tree/f", "linked");
  Put("outside/o", "outside");
  ASSERT_EQ(::link(P("tree/f").c_str(), P("tree/sub/g").c_str()), 0);
  ASSERT_EQ(::link(P("tree/f").c_str(), P("tree/h").c_str()), 0);
  ASSERT_EQ(::link(P("outside/o").c_str(), P("tree/sub/o").c_str()), 0);
  const auto expect = [&](const std::string& top) {
    struct stat f, g, h, o;
    ASSERT_EQ(::lstat((top + "/f").c_str(), &f), 0);
    ASSERT_EQ(::lstat((top + "/sub/g").c_str(), &g), 0);
    ASSERT_EQ(::lstat((top + "/h").c_str(), &h), 0);
    ASSERT_EQ(::lstat((top + "/sub/o").c_str(), &o), 0);
    EXPECT_EQ(f.st_nlink, 3u) << top;
    EXPECT_EQ(g.st_ino, f.st_ino) << top;
    EXPECT_EQ(h.st_ino, f.st_ino) << top;
    EXPECT_EQ(o.st_nlink, 1u) << top;
    EXPECT_EQ(zk_test::ReadFile(top + "/sub/g"), "linked");
    EXPECT_EQ(zk_test::ReadFile(top + "/sub/o"), "outside");
  };
  fs_->CopyFolder(P("tree"), P("copy"), false);
  expect(P("copy"));
  // Into a merge, replacing what is there.
  Put("copy/h", "old");
  ASSERT_EQ(::unlink(P("copy/h").c_str()), 0);
  Put("copy/h", "old");
  fs_->CopyFolder(P("tree"), P("copy"), true);
  expect(P("copy"));

  OtherFileSystem other(dir_);
  if (other.Path().empty()) GTEST_SKIP() << "no /dev/shm on another file system";
  fs_->MoveFolder(P("copy"), other.Path() + "/moved");
  expect(other.Path() + "/moved");

  // A file under many names fits where its copies would not.
  zk_test::SmallDisk disk(8 << 20);
  if (!disk.Made()) GTEST_SKIP() << disk.Why();
  MakeTestFolder("many");
  Put("many/f", std::string(1 << 20, 'x'));
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(::link(P("many/f").c_str(), P("many/l" + std::to_string(i)).c_str()), 0);
  }
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("many"), disk.P("many"), false); }), 0);
  struct stat st;
  ASSERT_EQ(::lstat(disk.P("many/l199").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 201u);
}

// A move across file systems whose source folder the mover may not empty:
// refused with 70 before it is named, the tree whole at the source and
// nothing at the destination, as a file whose move fails.
TEST_F(Trees, AMoveThatCouldNotEmptyItsSourceLeavesItWholeInOnePlace) {
  OtherFileSystem other(dir_);
  if (other.Path().empty()) GTEST_SKIP() << "no /dev/shm on another file system";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(other.Path().c_str(), 0777), 0);
  const std::string destination = other.Path() + "/moved";
  const int code = zk_test::RunUnprivileged([&] {
    for (const char* d : {"tree", "tree/ro", "tree/rw"}) {
      if (::mkdir(P(d).c_str(), 0755) != 0) return 10;
    }
    for (const char* f : {"tree/a.txt", "tree/ro/b.txt", "tree/rw/c.txt"}) {
      const int fd = ::open(P(f).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || ::write(fd, f, std::strlen(f)) < 0) return 11;
      ::close(fd);
    }
    if (::chmod(P("tree/ro").c_str(), 0555) != 0) return 12;
    return FailureOf([&] { fs_->MoveFolder(P("tree"), destination); }) == kPermissionDenied ? 0 : 1;
  });
  ASSERT_NE(code, 255) << "could not run without privileges";
  EXPECT_EQ(code, 0) << "1: not refused with 70";
  EXPECT_EQ(Snapshot(P("tree")),
            (std::map<std::string, std::string>{{"a.txt", "tree/a.txt"},
                                                {"ro", "/"},
                                                {"ro/b.txt", "tree/ro/b.txt"},
                                                {"rw", "/"},
                                                {"rw/c.txt", "tree/rw/c.txt"}}));
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(Hidden(other.Path()), Names{});
  EXPECT_EQ(Hidden(dir_), Names{});
  ::chmod(P("tree/ro").c_str(), 0755);
}

// A program writes files into a tree while the tree is moved to another
// file system: every file it wrote and closed is afterwards at the
// destination or still at the source, with what it wrote.
TEST_F(Trees, AMoveAcrossFileSystemsLosesNoFileWrittenMeanwhile) {
  OtherFileSystem other(dir_);
  if (other.Path().empty()) GTEST_SKIP() << "no /dev/shm on another file system";
  constexpr int kFolders = 20;
  MakeTestFolder("tree");
  for (int d = 0; d < kFolders; ++d) {
    MakeTestFolder("tree/d" + std::to_string(d));
    for (int f = 0; f < 100; ++f) {
      Put("tree/d" + std::to_string(d) + "/f" + std::to_string(f), std::string(512, 'f'));
    }
  }
  const std::string destination = other.Path() + "/moved";
  long written = 0, lost = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string record = P("written" + std::to_string(round));
    ::fflush(nullptr);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Each file: made, written, closed, and only then recorded.
      const int log = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      for (long n = 0;; ++n) {
        const std::string rel = "d" + std::to_string(n % kFolders) + "/w" + std::to_string(round) +
                                "-" + std::to_string(n);
        const int fd = ::open(P("tree/" + rel).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) continue;
        const bool whole = ::write(fd, rel.data(), rel.size()) == static_cast<ssize_t>(rel.size());
        if (::close(fd) == 0 && whole) {
          const std::string line = rel + "\n";
          if (::write(log, line.data(), line.size()) < 0) ::_exit(1);
        }
      }
    }
    // The move starts while the program is writing.
    for (std::error_code ec; fs::file_size(record, ec) < 4096 || ec;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::int32_t number = FailureOf([&] { fs_->MoveFolder(P("tree"), destination); });
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(number, 0);
    std::istringstream lines(zk_test::ReadFile(record));
    for (std::string rel; std::getline(lines, rel);) {
      if (lines.eof()) break;  // cut off by the kill
      ++written;
      const bool there =
          ReadIfThere(destination + "/" + rel) == rel || ReadIfThere(P("tree/" + rel)) == rel;
      if (!there) ++lost;
    }
    EXPECT_EQ(Hidden(dir_), Names{});
    // The tree comes back for the next round, with what was written.
    if (fs::exists(destination)) {
      EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(destination, P("tree-back")); }), 0);
      std::error_code ec;
      fs::remove_all(P("tree"), ec);
      fs::rename(P("tree-back"), P("tree"));
    }
  }
  EXPECT_EQ(lost, 0) << "of " << written << " files written and closed during the moves";
  std::printf("[ figures  ] %ld files written during 3 moves, %ld lost\n", written, lost);
}

}  // namespace
