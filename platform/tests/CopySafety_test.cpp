// CopyFile, MoveFile and DeleteFile under attack and under accidents: a
// folder swapped for a link by another user during a wildcard operation, a
// copy killed half-way, sparse files, sources that are not regular files,
// and a source that never ends.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/posix/CopyMoveDelete.h"
#include "platform/tests/NativeFixture.h"

namespace {

using namespace platform::err;
using zk_test::FailureOf;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A checksum of a whole file (FNV-1a over its bytes), and its size.
std::pair<std::uint64_t, off_t> Fingerprint(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  std::uint64_t h = 1469598103934665603ull;
  off_t size = 0;
  std::vector<unsigned char> buffer(1 << 20);
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    for (ssize_t i = 0; i < n; ++i) h = (h ^ buffer[i]) * 1099511628211ull;
    size += n;
  }
  if (fd >= 0) ::close(fd);
  return {h, size};
}

// Writes `size` bytes of a pattern that differs in every MiB, so that the
// file has no holes and a copy of the wrong part shows.
void PutDense(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  std::vector<char> mib(1 << 20);
  for (off_t done = 0; done < size; done += static_cast<off_t>(mib.size())) {
    for (std::size_t i = 0; i < mib.size(); i += 4096) {
      std::snprintf(mib.data() + i, 32, "%lld:%zu", static_cast<long long>(done), i);
    }
    ASSERT_EQ(::write(fd, mib.data(), mib.size()), static_cast<ssize_t>(mib.size()));
  }
  ::close(fd);
}

// A child process that drops to the user nobody and runs `body` until it is
// killed; `body` runs in a loop.
class NobodyLoop {
 public:
  explicit NobodyLoop(const std::function<void()>& setUp, const std::function<void()>& body) {
    ::fflush(nullptr);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(1);
      }
      setUp();
      if (::write(ready[1], "r", 1) != 1) ::_exit(1);
      for (;;) body();
    }
    ::close(ready[1]);
    char c = 0;
    started_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~NobodyLoop() { Stop(); }
  bool Started() const { return started_; }
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

class CopySafety : public zk_test::NativeTest {
 protected:
  // The size in bytes that `path` allocates.
  static long long Allocated(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return static_cast<long long>(st.st_blocks) * 512;
  }

  // A folder on another file system (/dev/shm), or "" with the reason in
  // `why` where there is none.
  std::string OtherFileSystem(std::string& why) {
    char tmpl[] = "/dev/shm/zk-safety-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
      why = "no /dev/shm to serve as another file system";
      return "";
    }
    other_ = tmpl;
    struct stat a, b;
    EXPECT_EQ(::stat(dir_.c_str(), &a), 0);
    EXPECT_EQ(::stat(other_.c_str(), &b), 0);
    if (a.st_dev == b.st_dev) {
      why = "/dev/shm is on the file system of /tmp: no second file system";
      return "";
    }
    return other_;
  }
  void TearDown() override {
    if (!other_.empty()) fs::remove_all(other_);
  }

  std::string other_;
};

// The attack: root works with a wildcard in shared/adir, where shared is a
// folder that the user nobody may write. nobody swaps adir for a link to
// another folder, which nobody cannot write, over and over while root works
// (renameat2 RENAME_EXCHANGE). Whatever root's call answers, the other
// folder stays as it was.
TEST_F(CopySafety, AWildcardFolderSwappedForALinkRedirectsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the attacker as another user";
  constexpr int kFiles = 2000;
  auto nameOf = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", i);
    return std::string(name);
  };
  // The sources' names are not the folders' own, so that a copy or move
  // has work to do in adir, and one sent into the other folder adds names.
  auto sourceNameOf = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%04d", i);
    return std::string(name);
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  MakeTestFolder("victim");  // root's, 0755: nobody may not write it
  MakeTestFolder("src");
  struct Case {
    const char* what;
    std::function<void(const std::string& adir)> run;
  } cases[] = {
      {"DeleteFile(adir/*, force)",
       [&](const std::string& adir) { fs_->DeleteFile(adir + "/*", true); }},
      {"CopyFile(src/*, adir, overwrite)",
       [&](const std::string& adir) { fs_->CopyFile(P("src/*"), adir, true); }},
      {"MoveFile(src/*, adir)", [&](const std::string& adir) { fs_->MoveFile(P("src/*"), adir); }},
  };
  int round = 0;
  int live = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kFiles; ++i) {
      Put("victim/" + nameOf(i), "victim");
      if (!Exists("src/" + sourceNameOf(i))) Put("src/" + sourceNameOf(i), "new");
    }
    const std::string shared = P("shared" + std::to_string(round++));
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // root's, writable by all, not sticky
    const std::string adir = shared + "/adir";
    const std::string evil = shared + "/evil";
    ASSERT_EQ(::mkdir(adir.c_str(), 0755), 0);
    for (int i = 0; i < kFiles; ++i) {
      int fd = ::open((adir + "/" + nameOf(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    auto* swaps = static_cast<std::atomic<long>*>(::mmap(nullptr, sizeof(std::atomic<long>),
                                                         PROT_READ | PROT_WRITE,
                                                         MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(swaps, MAP_FAILED);
    new (swaps) std::atomic<long>(0);
    const std::string victim = P("victim");
    {
      NobodyLoop attacker(
          [&] { (void)!::symlink(victim.c_str(), evil.c_str()); },
          [&] {
            if (::renameat2(AT_FDCWD, adir.c_str(), AT_FDCWD, evil.c_str(), RENAME_EXCHANGE) == 0) {
              swaps->fetch_add(1);
            }
          });
      ASSERT_TRUE(attacker.Started());
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (swaps->load() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      ASSERT_GE(swaps->load(), 2) << "the attacker cannot swap the folder";
      const long before = swaps->load();
      const int number = FailureOf([&] { c.run(adir); });
      EXPECT_TRUE(number == 0 || number == kPermissionDenied || number == kPathNotFound ||
                  number == kFileNotFound || number == kFileAlreadyExists)
          << number;
      // Whether the attack was live: the folder was swapped while root
      // worked, or root met the planted link at once. A quick call on a
      // loaded machine may finish between two swaps, so this is asked of
      // the cases together, below.
      live += swaps->load() > before || number == kPermissionDenied;
      attacker.Stop();
    }
    ::munmap(swaps, sizeof(std::atomic<long>));
    std::vector<std::string> expected;
    for (int i = 0; i < kFiles; ++i) expected.push_back(nameOf(i));
    EXPECT_EQ(NamesIn(victim), expected) << "the other folder lost or gained files";
    int changed = 0;
    for (int i = 0; i < kFiles; ++i) {
      changed += Exists("victim/" + nameOf(i)) && Get("victim/" + nameOf(i)) != "victim";
    }
    EXPECT_EQ(changed, 0) << "files of the other folder were overwritten";
  }
  EXPECT_GT(live, 0) << "the attacker never swapped the folder while root worked";
}

// The folder of a wildcard (or of a file) named through a symbolic link:
// the link is followed when it is the caller's or belongs to the owner of
// the folder that holds it, never when another user planted it.
TEST_F(CopySafety, AFolderNamedThroughALinkOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to another user";
  MakeTestFolder("target");  // root's
  MakeTestFolder("shared");  // root's
  MakeTestFolder("theirs");
  ASSERT_EQ(::chown(P("theirs").c_str(), 65534, 65534), 0);
  MakeTestFolder("theirs/own");
  ASSERT_EQ(::chown(P("theirs/own").c_str(), 65534, 65534), 0);
  Put("x", "X");
  struct Case {
    const char* link;
    uid_t owner;
    const char* target;
    int number;
  } cases[] = {
      {"shared/mine", 0, "target", 0},                         // the caller's own link
      {"theirs/link", 65534, "theirs/own", 0},                 // the folder owner's, to its own
      {"theirs/to-root", 65534, "target", kPermissionDenied},  // the same, into root's folder
      {"shared/planted", 65534, "target", kPermissionDenied},  // anyone else's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Put(std::string(c.target) + "/a", "A");
    Put(std::string(c.target) + "/b", "B");
    Link(P(c.target), c.link);
    ASSERT_EQ(::lchown(P(c.link).c_str(), c.owner, c.owner), 0);
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("x"), P(c.link) + "/", true); }), c.number);
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P(c.link) + "/a", true); }), c.number);
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P(c.link) + "/*", true); }), c.number);
    EXPECT_EQ(Entries(c.target), c.number == 0 ? Names{} : (Names{"a", "b"}));
  }
}

// A child copies or moves a large file and is killed with SIGKILL half-way.
// Afterwards the source is whole, the destination is absent or its old self,
// and neither folder holds a name it did not hold before.
TEST_F(CopySafety, AKilledCopyOrMoveLeavesNothingBehind) {
  std::string why;
  const std::string other = OtherFileSystem(why);
  constexpr off_t kSize = off_t{384} << 20;
  MakeTestFolder("src");
  MakeTestFolder("out");
  PutDense(P("src/big"), kSize);
  const auto source = Fingerprint(P("src/big"));
  ASSERT_EQ(source.second, kSize);
  struct Case {
    const char* what;
    std::string destinationFolder;  // "" where the case cannot run here
    std::function<void()> run;
  } cases[] = {
      {"copy over an old file", P("out"), [&] { fs_->CopyFile(P("src/big"), P("out/big"), true); }},
      {"copy to a new name", P("out"), [&] { fs_->CopyFile(P("src/big"), P("out/new"), false); }},
      {"move to another file system", other, [&] { fs_->MoveFile(P("src/big"), other + "/big"); }},
  };
  Put("out/big", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.destinationFolder.empty()) {
      std::printf("[ SKIPPED  ] %s: %s\n", c.what, why.c_str());
      continue;
    }
    const Names sourceNames = NamesIn(P("src"));
    const Names destinationNames = NamesIn(c.destinationFolder);
    ::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      c.run();
      ::_exit(0);
    }
    // Half-way: the child holds a descriptor of a file in the destination
    // folder (a named temporary, or an unnamed "#inode (deleted)" one).
    const std::string prefix = c.destinationFolder + "/";
    bool writing = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!writing && std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", ec)) {
        std::error_code ec2;
        const std::string target = fs::read_symlink(fd.path(), ec2).string();
        if (!ec2 && target.rfind(prefix, 0) == 0) writing = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(writing) << "the child never wrote into the destination folder";
    ASSERT_TRUE(WIFSIGNALED(status)) << "finished before the kill: make the file larger";

    EXPECT_EQ(Fingerprint(P("src/big")), source) << "the source is whole";
    EXPECT_EQ(NamesIn(P("src")), sourceNames);
    EXPECT_EQ(NamesIn(c.destinationFolder), destinationNames) << "no new name";
    EXPECT_EQ(Get("out/big"), "old");
  }
}

// The unnamed file gets its name by a link of /proc/self/fd/N, which needs
// no privilege: a user without any copies, replaces and moves as before.
TEST_F(CopySafety, AnUnprivilegedUserCopiesAndReplaces) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  MakeTestFolder("mine");
  Put("mine/a", "alpha");
  Put("mine/b", "beta");
  MakeTestFolder("search-only");
  MakeTestFolder("search-only/w");
  Put("search-only/s", "searched");
  ASSERT_EQ(::chmod(P("search-only").c_str(), 0711), 0);
  for (const char* name : {"mine", "mine/a", "mine/b", "search-only/w"}) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(P(name).c_str(), 65534, 65534), 0) << name;
    }
  }
  const int code = zk_test::RunUnprivileged([&] {
    int step = 4;
    try {
      // Folders that may be searched but not read are enough without a
      // wildcard (their descriptors are O_PATH ones).
      fs_->CopyFile(P("search-only/s"), P("mine/s"), false);
      fs_->MoveFile(P("mine/s"), P("search-only/w/s"));
      fs_->DeleteFile(P("search-only/w/s"), false);
      step = 1;
      fs_->CopyFile(P("mine/a"), P("mine/c"), false);
      step = 2;
      fs_->CopyFile(P("mine/a"), P("mine/b"), true);
      step = 3;
      fs_->CopyFile(P("mine/*"), P("mine/"), true);  // each onto itself
    } catch (const platform::Failure& f) {
      if (step != 3 || f.Number() != kPermissionDenied) return step;
    }
    return 0;
  });
  EXPECT_EQ(code, 0) << "failed at step " << code;
  EXPECT_EQ(Entries("mine"), (Names{"a", "b", "c"}));
  EXPECT_EQ(Get("mine/b"), "alpha");
  EXPECT_EQ(Get("mine/c"), "alpha");
}

// Where the file system has no O_TMPFILE, the copy goes through a named
// temporary file: the results are the same, and every failure removes it.
TEST_F(CopySafety, WithoutUnnamedFilesANamedTemporaryIsUsedAndRemoved) {
  platform::posix::UseNamedTemporariesForTesting(true);
  struct Reset {
    ~Reset() { platform::posix::UseNamedTemporariesForTesting(false); }
  } reset;
  std::string why;
  const std::string other = OtherFileSystem(why);
  Put("a", "alpha");
  Put("b", "beta");
  Put("ro", "read-only", 0444);
  struct Case {
    const char* what;
    std::function<void()> run;
    int number;
  } cases[] = {
      {"copy to a new name", [&] { fs_->CopyFile(P("a"), P("c"), false); }, 0},
      {"copy over a file", [&] { fs_->CopyFile(P("a"), P("b"), true); }, 0},
      {"copy onto a file without overwrite", [&] { fs_->CopyFile(P("ro"), P("b"), false); },
       kFileAlreadyExists},
      {"copy that fails half-way", [&] { fs_->CopyFile("/proc/self/mem", P("mem"), true); },
       kPathFileAccess},
      {"copy of holes", [&] { fs_->CopyFile(P("sparse"), P("sparse-copy"), false); }, 0},
  };
  int fd = ::open(P("sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{64} << 20), 0);
  ASSERT_EQ(::pwrite(fd, "data", 4, off_t{32} << 20), 4);
  ::close(fd);
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(c.run), c.number) << c.what;
  }
  EXPECT_EQ(Entries(), (Names{"a", "b", "c", "ro", "sparse", "sparse-copy"}));
  EXPECT_EQ(Get("b"), "alpha");
  EXPECT_EQ(Get("c"), "alpha");
  EXPECT_LE(Allocated(P("sparse-copy")), Allocated(P("sparse")) + (1 << 20));
  if (other.empty()) {
    std::printf("[ SKIPPED  ] the move to another file system: %s\n", why.c_str());
    return;
  }
  fs_->MoveFile(P("c"), other + "/c");
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("a"), other + "/c"); }), kFileAlreadyExists);
  EXPECT_EQ(NamesIn(other), Names{"c"});
  EXPECT_EQ(zk_test::ReadFile(other + "/c"), "alpha");
  EXPECT_EQ(Entries(), (Names{"a", "b", "ro", "sparse", "sparse-copy"}));
}

// A sparse file of 256 MiB with three data blocks: its copy, and its move
// to another file system, allocate about what the source allocates and read
// back the same.
TEST_F(CopySafety, CopiesKeepHoles) {
  constexpr off_t kSize = off_t{256} << 20;
  const off_t offsets[] = {0, off_t{100} << 20, kSize - (off_t{64} << 10)};
  auto makeSparse = [&](const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    std::string block(64 << 10, 'd');
    for (off_t at : offsets) {
      block[0] = static_cast<char>('a' + at % 26);
      ASSERT_EQ(::pwrite(fd, block.data(), block.size(), at), static_cast<ssize_t>(block.size()));
    }
    ::close(fd);
  };
  std::string why;
  const std::string other = OtherFileSystem(why);
  struct Case {
    const char* what;
    std::string to;  // "" where the case cannot run here
    bool move;
  } cases[] = {
      {"copy", P("copy"), false},
      {"copy to another file system", other.empty() ? "" : other + "/copy", false},
      {"move to another file system", other.empty() ? "" : other + "/moved", true},
      {"move within the file system", P("renamed"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.to.empty()) {
      std::printf("[ SKIPPED  ] %s: %s\n", c.what, why.c_str());
      continue;
    }
    makeSparse(P("sparse"));
    const long long allocated = Allocated(P("sparse"));
    ASSERT_LT(allocated, kSize / 16) << "the file system keeps no holes";
    const auto before = Fingerprint(P("sparse"));
    if (c.move) {
      fs_->MoveFile(P("sparse"), c.to);
    } else {
      fs_->CopyFile(P("sparse"), c.to, false);
    }
    EXPECT_EQ(Fingerprint(c.to), before);
    EXPECT_LE(Allocated(c.to), allocated + (1 << 20)) << "allocated " << Allocated(c.to);
    ::unlink(c.to.c_str());
  }
}

// Sources that are not regular files are refused at once with 53 (the
// component's "neither file nor folder", as FileExists answers false), by
// name, through a link and by a wildcard, and none is waited on.
TEST_F(CopySafety, SourcesThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  MakeTestFolder("odd");
  ASSERT_EQ(::mkfifo(P("odd/fifo").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = P("odd/socket");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Link(P("odd/fifo"), "odd/to-fifo");
  Link("/dev/zero", "odd/to-zero");
  MakeTestFolder("out");
  const std::string sources[] = {P("odd/fifo"), P("odd/socket"), P("odd/to-fifo"), P("odd/to-zero"),
                                 "/dev/zero",   "/dev/urandom",  "/dev/null",      P("odd/*")};
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& source : sources) {
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(source, P("out/x"), true); }), kFileNotFound) << source;
    if (source.rfind("/dev/", 0) != 0) {
      EXPECT_EQ(FailureOf([&] { fs_->MoveFile(source, P("out/x")); }), kFileNotFound) << source;
      EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(source, true); }), kFileNotFound) << source;
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ::close(sock);
  EXPECT_EQ(Entries("out"), Names{});
  EXPECT_EQ(Entries("odd"), (Names{"fifo", "socket", "to-fifo", "to-zero"}));

  // A file of /proc reports size 0 and holds more: it still copies whole.
  fs_->CopyFile("/proc/self/mountinfo", P("out/mountinfo"), false);
  EXPECT_NE(Get("out/mountinfo").find(" / "), std::string::npos);
}

// /proc/self/pagemap is a regular file that holds eight bytes for every page
// of the address space: a copy of it ends with disk full (61) on a small
// file system and leaves nothing behind, also over an existing file.
TEST_F(CopySafety, ACopyThatNeverEndsFillsTheDiskAndLeavesNothing) {
  MakeTestFolder("small");
  if (::mount("tmpfs", P("small").c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{P("small")};
  Put("small/old", "old");
  struct statvfs empty;
  ASSERT_EQ(::statvfs(P("small").c_str(), &empty), 0);
  for (bool overwrite : {false, true}) {
    for (const char* name : {"pagemap", "old"}) {
      if (!overwrite && std::string(name) == "old") continue;
      EXPECT_EQ(
          FailureOf([&] { fs_->CopyFile("/proc/self/pagemap", P("small/") + name, overwrite); }),
          kDiskFull)
          << name;
      EXPECT_EQ(Entries("small"), Names{"old"});
      EXPECT_EQ(Get("small/old"), "old");
      struct statvfs after;
      ASSERT_EQ(::statvfs(P("small").c_str(), &after), 0);
      EXPECT_EQ(after.f_bfree, empty.f_bfree) << "the bytes written were given back";
    }
  }
}

}  // namespace

namespace {

// Who owns a link decides whether it is followed: a link moved to another
// file system is made again there, and keeps its owner; where the mover
// cannot give it that owner, the move is refused and the link stays.
TEST_F(CopySafety, ALinkMovedAcrossFileSystemsKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to another user";
  std::string why;
  const std::string other = OtherFileSystem(why);
  if (other.empty()) GTEST_SKIP() << why;
  Put("victim.txt", "root's own\r\n");
  MakeTestFolder("theirs");
  ASSERT_EQ(::chown(P("theirs").c_str(), 65534, 65534), 0);
  Link(P("victim.txt"), "theirs/link");
  ASSERT_EQ(::lchown(P("theirs/link").c_str(), 65534, 65534), 0);

  ASSERT_EQ(FailureOf([&] { fs_->MoveFile(P("theirs/link"), other + "/link"); }), 0);
  struct stat st;
  ASSERT_EQ(::lstat((other + "/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(st.st_uid, 65534u) << "the moved link became the mover's";
  // So it is still nobody's link in root's folder, and not followed.
  EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(other + "/link", 2, false); }), kPermissionDenied);
  EXPECT_EQ(Get("victim.txt"), "root's own\r\n");

  // A mover without privileges cannot keep root's ownership of a link:
  // refused, and the link is where it was.
  ASSERT_EQ(::chmod(P("").c_str(), 0755), 0);
  MakeTestFolder("open");
  ASSERT_EQ(::chmod(P("open").c_str(), 0777), 0);
  Link(P("victim.txt"), "open/roots");
  ASSERT_EQ(::chmod(other.c_str(), 0777), 0);
  const int code = zk_test::RunUnprivileged([&] {
    const int number = FailureOf([&] { fs_->MoveFile(P("open/roots"), other + "/roots"); });
    return number == kPermissionDenied ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Exists("open/roots"));
  EXPECT_NE(::lstat((other + "/roots").c_str(), &st), 0);
}

}  // namespace
