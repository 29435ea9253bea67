// Files that another user prepared for the victim, met through the facade
// and the log: symbolic links planted in a shared sticky folder, dangling
// links, pipes, sockets and devices in place of text files, and a read that
// fails half-way at an address-space limit.
//
// The victim is this process (root in CI); the attacker is a child that
// drops to nobody (zk_test::RunUnprivileged) to plant what it plants, so
// the links are owned by another user, as in a real attack. The rules hold
// whatever fs.protected_symlinks says: the component applies them itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "errlog/KolLog.h"
#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "platform/core/StreamText.h"
#include "platform/host/Clock.h"
#include "testsupport/Processes.h"
#include "testsupport/TempFolder.h"

namespace {

using platform::err::kFileAlreadyExists;
using platform::err::kFileNotFound;
using platform::err::kOutOfMemory;
using platform::err::kPermissionDenied;

std::string Std(std::int32_t number) { return std::string(platform::StandardDescription(number)); }
std::string OpenErr(std::int32_t number) {
  return "pFileSystemObject.OpenTextFile[FS.OpenTextFile]" + Std(number);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Runs `body` in a forked child that SIGALRM ends after `seconds`, so that a
// call that blocks fails the test instead of hanging the suite. The child's
// gtest failures fail the test.
void InChildWithin(unsigned seconds, const std::function<void()>& body) {
  ::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(seconds);
    body();
    ::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the child was ended by signal " << WTERMSIG(status)
                  << (WTERMSIG(status) == SIGALRM ? " (the alarm: a call blocked)" : "");
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see above)";
  }
}

// A folder of the test's own, open to everyone, with the shared folder
// "shared" in it (01777, owned by root as /tmp is) and the folder "nobodys"
// that the attacker owns. The victim's files lie beside them.
class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.Made());
    ASSERT_EQ(::chmod(tmp_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(P("shared").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(P("shared").c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(P("nobodys").c_str(), 0755), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(P("nobodys").c_str(), 65534, 65534), 0);
    }
    tmp_.Put("victim.txt", "root's own\r\n");
  }
  std::string P(const std::string& name) const { return tmp_.P(name); }

  // Plants, as the attacker, symbolic links (target, link; the link's name
  // inside the test's folder).
  void PlantLinks(std::vector<std::pair<std::string, std::string>> links) {
    for (auto& entry : links) entry.second = P(entry.second);
    ASSERT_TRUE(zk_test::PlantLinksUnprivileged(links)) << "the attacker could not plant its links";
  }

  zk_test::TempFolder tmp_{"zk-hostile"};
};

TEST_F(HostileFiles, LinksPlantedInASharedFolderAreNotFollowedAndCreateNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root as the victim and nobody as the attacker";
  PlantLinks({
      {P("victim.txt"), "shared/to-victim"},
      {P("made-through-shared"), "shared/dangling"},
      {P("made-through-nobodys"), "nobodys/dangling"},
      {P("victim.txt"), "nobodys/to-victim"},
  });
  ASSERT_EQ(::symlink(P("victim.txt").c_str(), P("shared/roots-own").c_str()), 0);
  ASSERT_EQ(zk_test::RunUnprivileged([&] {
              std::ofstream(P("shared/theirs.txt")) << "theirs\r\n";
              return 0;
            }),
            0);

  struct Case {
    const char* link;
    int mode;
    bool create;
    std::string lastErr;  // "" where the stream opens
  } cases[] = {
      // Another user's link in a sticky, world-writable folder: refused in
      // every mode, as the kernel's protected_symlinks would refuse it.
      {"shared/to-victim", 2, true, OpenErr(kPermissionDenied)},
      {"shared/to-victim", 8, true, OpenErr(kPermissionDenied)},
      {"shared/to-victim", 1, false, OpenErr(kPermissionDenied)},
      {"shared/dangling", 2, true, OpenErr(kPermissionDenied)},
      {"shared/dangling", 1, true, OpenErr(kPermissionDenied)},
      // A dangling link where links are followed: nothing is made at its
      // target (with create the name exists: 58; without, no file: 53).
      {"nobodys/dangling", 2, true, OpenErr(kFileAlreadyExists)},
      {"nobodys/dangling", 8, true, OpenErr(kFileAlreadyExists)},
      {"nobodys/dangling", 1, true, OpenErr(kFileAlreadyExists)},
      {"nobodys/dangling", 1, false, OpenErr(kFileNotFound)},
      // Another user's file in the shared folder, opened to be created: the
      // caller meant a file of its own (the kernel's protected_regular).
      {"shared/theirs.txt", 2, true, OpenErr(kPermissionDenied)},
      {"shared/theirs.txt", 8, true, OpenErr(kPermissionDenied)},
      {"shared/theirs.txt", 1, true, ""},  // reading it is no harm
      // A link of the folder's owner is followed to what is that owner's
      // own, never into another user's files (root's victim.txt), in any
      // folder, sticky or not.
      {"nobodys/to-victim", 1, false, OpenErr(kPermissionDenied)},
      {"nobodys/to-victim", 2, false, OpenErr(kPermissionDenied)},
      // The caller's own link in the shared folder is followed.
      {"shared/roots-own", 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " mode " + std::to_string(c.mode));
    pFileSystemObject fso;
    auto stream = fso.OpenTextFile(P(c.link), c.mode, c.create);
    EXPECT_EQ(fso.LastErr(), c.lastErr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->IsObjReady(), c.lastErr.empty());
    if (stream->IsObjReady()) {
      EXPECT_EQ(stream->ReadLine(),
                c.link == std::string("shared/theirs.txt") ? "theirs" : "root's own");
      stream->CloseObj();
    }
  }
  EXPECT_EQ(tmp_.Get("victim.txt"), "root's own\r\n") << "written through a planted link";
  EXPECT_EQ(tmp_.Get("shared/theirs.txt"), "theirs\r\n");
  EXPECT_FALSE(Exists(P("made-through-shared")));
  EXPECT_FALSE(Exists(P("made-through-nobodys")));
}

TEST_F(HostileFiles, TheLogFileIsNoLinkNoPipeNoHardLinkAndNobodyElsesFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root as the victim and nobody as the attacker";
  const platform::ClockHook previous =
      platform::SetClockHook([] { return platform::LocalTime{2020, 9, 2, 14, 5, 9}; });
  const auto print = [&](const std::string& title) {
    KolLog log;
    log.Init("pFileSystemObject", P("shared"), title);
    log.RefreshFilePath();
    log.PrintSubErrInf("GetFile", "FS.GetFile", platform::Failure(53));
    return P("shared/" + title + "20200902.err");
  };
  tmp_.Put("root.log", "root's log\r\n");
  PlantLinks({{P("root.log"), "shared/Link20200902.err"},
              {P("made-by-log"), "shared/Dangling20200902.err"}});
  // A hard link to root's file (where fs.protected_hardlinks is off, anyone
  // may make one), a pipe, and a file of the attacker's own.
  ASSERT_EQ(::link(P("root.log").c_str(), P("shared/Hard20200902.err").c_str()), 0);
  ASSERT_EQ(::mkfifo(P("shared/Pipe20200902.err").c_str(), 0666), 0);
  ASSERT_EQ(zk_test::RunUnprivileged([&] {
              std::ofstream(P("shared/Theirs20200902.err")) << "theirs\n";
              return 0;
            }),
            0);

  InChildWithin(10, [&] {
    for (const char* title : {"Link", "Dangling", "Hard", "Pipe", "Theirs"}) print(title);
  });
  EXPECT_EQ(tmp_.Get("root.log"), "root's log\r\n") << "appended through a planted name";
  EXPECT_FALSE(Exists(P("made-by-log")));
  EXPECT_EQ(tmp_.Get("shared/Theirs20200902.err"), "theirs\n");

  // A new log file is the caller's alone.
  const std::string made = print("New");
  struct stat st;
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(tmp_.Get("shared/New20200902.err").substr(0, 21), "2020-09-02 14:05:09\r\n");
  platform::SetClockHook(previous);
}

TEST_F(HostileFiles, PipesSocketsAndDevicesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0666), 0);
  ASSERT_EQ(::symlink(P("fifo").c_str(), P("to-fifo").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = P("sock");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  InChildWithin(10, [&] {
    for (const std::string& path : {P("fifo"), P("to-fifo"), sockPath, std::string("/dev/zero"),
                                    std::string("/dev/urandom"), std::string("/dev/null")}) {
      for (int mode : {1, 2, 8}) {
        for (bool create : {false, true}) {
          SCOPED_TRACE(path + " mode " + std::to_string(mode) + (create ? " create" : ""));
          pFileSystemObject fso;
          auto stream = fso.OpenTextFile(path, mode, create);
          EXPECT_EQ(fso.LastErr(), OpenErr(kFileNotFound));
          EXPECT_FALSE(stream && stream->IsObjReady());
        }
      }
    }
  });
  ::close(sock);

  // Files of /proc say they are empty but are not: they are regular files
  // and read as such.
  pFileSystemObject fso;
  auto status = fso.OpenTextFile("/proc/self/status", 1);
  ASSERT_EQ(fso.LastErr(), "");
  EXPECT_EQ(status->ReadLine().rfind("Name:", 0), 0u);
  status->CloseObj();
  auto stat = fso.OpenTextFile("/proc/self/stat", 1);
  ASSERT_EQ(fso.LastErr(), "");
  EXPECT_NE(stat->ReadAll(), "");
  EXPECT_EQ(stat->LastErr(), "");
  stat->CloseObj();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The virtual size of this process, in bytes.
long long VirtualBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  return -1;
}

// The resident set's peak of this process, in bytes.
long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

// /proc/self/pagemap is a regular file that holds eight bytes for every
// page of the address space and reports size 0: a ReadAll of it never
// ends. ReadAll stops at its bound with 7, having taken about that much
// memory; the address space is limited (in a child) so that a ReadAll
// without a bound fails early too instead of taking the machine's memory.
TEST_F(HostileFiles, ReadAllOfAFileThatNeverEndsStopsAtItsBound) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit "
                    "this test could set";
  }
  constexpr long long kBound = static_cast<long long>(platform::stream::kMaxTextBytes);
  InChildWithin(60, [&] {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
    const rlimit tight{static_cast<rlim_t>(VirtualBytes() + 8 * kBound), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    const long long peakBefore = PeakResidentBytes();
    for (const char* how : {"ReadAll", "Read"}) {
      SCOPED_TRACE(how);
      pFileSystemObject fso;
      auto in = fso.OpenTextFile("/proc/self/pagemap", 1);
      ASSERT_EQ(fso.LastErr(), "");
      const std::string got = how == std::string("ReadAll") ? in->ReadAll() : in->Read(0x7FFFFFFF);
      EXPECT_EQ(got.size(), 0u);
      EXPECT_EQ(in->LastErr(), Std(kOutOfMemory));
      EXPECT_EQ(in->ReadAll().size(), 0u);
      EXPECT_EQ(in->LastErr(), Std(kOutOfMemory)) << "the stream is broken";
      in->CloseObj();
    }
    const long long grown = PeakResidentBytes() - peakBefore;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    EXPECT_LE(grown, 2 * kBound) << "ReadAll gathered past its bound";
  });
}

TEST_F(HostileFiles, AReadThatRanOutOfMemoryLeavesNoPartOfTheLineToTheNextRead) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit "
                    "this test could set";
  }
  // One line of 256 MiB (a sparse file: 'A', NUL bytes, 'Z'), then a short one.
  constexpr off_t kLine = off_t{256} << 20;
  const std::string path = P("long.txt");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "A", 1, 0), 1);
  ASSERT_EQ(::pwrite(fd, "Z\r\nnext\r\n", 9, kLine - 1), 9);
  ::close(fd);

  InChildWithin(60, [&] {
    pFileSystemObject fso;
    auto in = fso.OpenTextFile(path, 1);
    ASSERT_EQ(fso.LastErr(), "");
    // Room for what the process holds and a part of the line, not for all
    // of it.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
    const rlimit tight{static_cast<rlim_t>(VirtualBytes() + (96ll << 20)), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    const std::string first = in->ReadLine();
    const std::string firstErr = in->LastErr();
    const std::string second = in->ReadLine();
    const std::string secondErr = in->LastErr();
    const std::string all = in->ReadAll();
    const std::string allErr = in->LastErr();
    const bool atEnd = in->AtEndOfStream();
    const std::string atEndErr = in->LastErr();
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);

    EXPECT_EQ(first, "");
    EXPECT_EQ(firstErr, Std(kOutOfMemory));
    // The stream is broken: no later read hands out the rest of the line
    // as a line of its own, or the rest of the file.
    EXPECT_EQ(second.size(), 0u) << "the rest of the line came back as a line";
    EXPECT_EQ(secondErr, Std(kOutOfMemory));
    EXPECT_EQ(all.size(), 0u);
    EXPECT_EQ(allErr, Std(kOutOfMemory));
    EXPECT_FALSE(atEnd);
    EXPECT_EQ(atEndErr, Std(kOutOfMemory));
    in->CloseObj();
  });
}

}  // namespace
