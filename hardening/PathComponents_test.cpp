// Links planted one level (or more) above the last component of a path:
// the victim (this process, root in CI) works below a folder that the user
// nobody may write, and nobody has put a link there to one of root's
// private folders, to a private file, or to a folder of its own. Every
// component of a path counts: nothing the victim does is redirected into
// root's private files, and nothing of root's lands in nobody's.
//
// The attacker plants its links from a child that drops to nobody
// (zk_test::RunUnprivileged), so they are owned by another user, as in a
// real attack; the rules hold whatever fs.protected_symlinks says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "errlog/KolLog.h"
#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "platform/host/Clock.h"
#include "testsupport/Processes.h"
#include "testsupport/TempFolder.h"

namespace {

using zk_test::Snapshot;

namespace fs = std::filesystem;
using platform::err::kPermissionDenied;

std::string Std(std::int32_t number) { return std::string(platform::StandardDescription(number)); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The test's folder (0755, root's) holds:
//   private/           root's, 0700: adir/{f1,f2,config}, adir/sub/deep.txt,
//                      secret.txt (0644: readable by all but for its folder)
//   sticky/            root's, 01777, as /tmp
//   open/              root's, 0777: world-writable, not sticky
//   nobodys/           nobody's own folder, with nobodys/logs/ and nobody's
//                      0666 log file in it
//   mine.txt, victim.txt   root's files beside them
class PathComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root as the victim and nobody as the attacker";
    ASSERT_TRUE(tmp_.Made());
    ASSERT_EQ(::chmod(tmp_.Path().c_str(), 0755), 0);
    for (const char* d : {"private", "private/adir", "private/adir/sub", "sticky", "open",
                          "nobodys", "nobodys/logs", "out"}) {
      ASSERT_EQ(::mkdir(P(d).c_str(), 0755), 0) << d;
    }
    ASSERT_EQ(::chmod(P("private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(P("sticky").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(P("open").c_str(), 0777), 0);
    tmp_.Put("private/adir/f1", "one\r\n");
    tmp_.Put("private/adir/f2", "two\r\n");
    tmp_.Put("private/adir/config", "root's config\r\n");
    tmp_.Put("private/adir/sub/deep.txt", "deep\r\n");
    tmp_.Put("private/secret.txt", "root's secret\r\n", 0644);
    tmp_.Put("mine.txt", "mine\r\n");
    tmp_.Put("victim.txt", "root's own\r\n");
    tmp_.Put("nobodys/logs/Title20200902.err", "nobody's log\n", 0666);
    for (const char* d : {"nobodys", "nobodys/logs", "nobodys/logs/Title20200902.err"}) {
      ASSERT_EQ(::chown(P(d).c_str(), 65534, 65534), 0);
    }
  }
  std::string P(const std::string& name) const { return tmp_.P(name); }

  // Plants, as the attacker, symbolic links (target, link; the link's name
  // inside the test's folder).
  void PlantLinks(std::vector<std::pair<std::string, std::string>> links) {
    for (auto& entry : links) entry.second = P(entry.second);
    ASSERT_TRUE(zk_test::PlantLinksUnprivileged(links)) << "the attacker could not plant its links";
  }

  zk_test::TempFolder tmp_{"zk-components"};
};

TEST_F(PathComponents, ALinkAboveTheLastComponentRedirectsNothing) {
  PlantLinks({{P("private"), "sticky/x"},
              {P("private"), "open/x"},
              {P("private"), "nobodys/x"}});  // nobody's own folder, root's target
  const auto before = Snapshot(P("private"));

  struct Operation {
    const char* what;
    std::function<std::string(pFileSystemObject&, const std::string&)> run;  // returns LastErr
    std::int32_t number = kPermissionDenied;
  } operations[] = {
      {"DeleteFile with a wildcard",
       [](pFileSystemObject& fso, const std::string& x) {
         fso.DeleteFile(x + "/adir/f*", true);
         return fso.LastErr();
       }},
      {"DeleteFile",
       [](pFileSystemObject& fso, const std::string& x) {
         fso.DeleteFile(x + "/adir/config", true);
         return fso.LastErr();
       }},
      {"OpenTextFile to write",
       [](pFileSystemObject& fso, const std::string& x) {
         auto s = fso.OpenTextFile(x + "/adir/config", 2);
         if (s && s->IsObjReady()) s->CloseObj();
         return fso.LastErr();
       }},
      {"OpenTextFile to create, two levels below",
       [](pFileSystemObject& fso, const std::string& x) {
         auto s = fso.OpenTextFile(x + "/adir/sub/made.txt", 2, true);
         if (s && s->IsObjReady()) s->CloseObj();
         return fso.LastErr();
       }},
      {"OpenTextFile to read",
       [](pFileSystemObject& fso, const std::string& x) {
         auto s = fso.OpenTextFile(x + "/adir/sub/deep.txt", 1);
         if (s && s->IsObjReady()) s->CloseObj();
         return fso.LastErr();
       }},
      {"CopyFile into the folder",
       [this](pFileSystemObject& fso, const std::string& x) {
         fso.CopyFile(P("mine.txt"), x + "/adir/", true);
         return fso.LastErr();
       }},
      {"CopyFile over a file two levels below",
       [this](pFileSystemObject& fso, const std::string& x) {
         fso.CopyFile(P("mine.txt"), x + "/adir/sub/deep.txt", true);
         return fso.LastErr();
       }},
      {"CopyFile out of it",
       [this](pFileSystemObject& fso, const std::string& x) {
         fso.CopyFile(x + "/adir/f1", P("out/"), true);
         return fso.LastErr();
       }},
      {"MoveFile into the folder",
       [this](pFileSystemObject& fso, const std::string& x) {
         fso.MoveFile(P("mine.txt"), x + "/adir/sub/");
         return fso.LastErr();
       }},
      {"MoveFile out of it",
       [this](pFileSystemObject& fso, const std::string& x) {
         fso.MoveFile(x + "/adir/f2", P("out/f2"));
         return fso.LastErr();
       }},
      // The chain walk passes over the levels it cannot make (each refused
      // with 70); the folder it returns is then not there: 76.
      {"CreateFolder of a chain",
       [](pFileSystemObject& fso, const std::string& x) {
         fso.CreateFolder(x + "/adir/made/by/root");
         return fso.LastErr();
       },
       platform::err::kPathNotFound},
  };
  for (const char* link : {"sticky/x", "open/x", "nobodys/x"}) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(link) + ": " + op.what);
      pFileSystemObject fso;
      const std::string lastErr = op.run(fso, P(link));
      EXPECT_TRUE(EndsWith(lastErr, Std(op.number))) << lastErr;
      EXPECT_EQ(Snapshot(P("private")), before) << "root's private folder changed";
    }
  }
  EXPECT_EQ(tmp_.Get("mine.txt"), "mine\r\n");
  EXPECT_TRUE(fs::is_empty(P("out")));
}

TEST_F(PathComponents, LinksOfTheCallerAndOfRootStillWork) {
  // root's own link in the shared folder, and a link of root's in a folder
  // of root's (as /lib -> usr/lib): followed at any level.
  ASSERT_EQ(::symlink(P("private").c_str(), P("sticky/mine").c_str()), 0);
  ASSERT_EQ(::symlink("private", P("roots").c_str()), 0);
  for (const char* link : {"sticky/mine", "roots"}) {
    SCOPED_TRACE(link);
    pFileSystemObject fso;
    auto s = fso.OpenTextFile(P(link) + "/adir/sub/new.txt", 2, true);
    ASSERT_EQ(fso.LastErr(), "");
    s->WriteLine("written");
    s->CloseObj();
    fso.CopyFile(P("mine.txt"), P(link) + "/adir/", true);
    EXPECT_EQ(fso.LastErr(), "");
    fso.CreateFolder(P(link) + "/adir/made/here");
    EXPECT_EQ(fso.LastErr(), "");
    EXPECT_TRUE(fso.FolderExists(P("private/adir/made/here")));
    fso.DeleteFile(P(link) + "/adir/sub/new*", false);
    EXPECT_EQ(fso.LastErr(), "");
    EXPECT_FALSE(fs::exists(P("private/adir/sub/new.txt")));
  }
  // A link of nobody's in nobody's own folder, to what is nobody's: root
  // may follow it there.
  PlantLinks({{P("nobodys/logs"), "nobodys/to-own"}});
  pFileSystemObject fso;
  auto in = fso.OpenTextFile(P("nobodys/to-own/Title20200902.err"), 1);
  ASSERT_EQ(fso.LastErr(), "");
  EXPECT_EQ(in->ReadLine(), "nobody's log");
  in->CloseObj();
}

TEST_F(PathComponents, TheLogIsNotWrittenThroughALinkedFolder) {
  const platform::ClockHook previous =
      platform::SetClockHook([] { return platform::LocalTime{2020, 9, 2, 14, 5, 9}; });
  PlantLinks({{P("nobodys/logs"), "sticky/logs"}, {P("nobodys/logs"), "open/logs"}});
  for (const char* folder : {"sticky/logs", "open/logs"}) {
    SCOPED_TRACE(folder);
    KolLog log;
    log.Init("pFileSystemObject", P(folder), "Title");
    log.RefreshFilePath();
    log.PrintSubErrInf("GetFile", "FS.GetFile", platform::Failure(53));
  }
  EXPECT_EQ(tmp_.Get("nobodys/logs/Title20200902.err"), "nobody's log\n")
      << "root's entry went into nobody's file";
  platform::SetClockHook(previous);
}

TEST_F(PathComponents, ACopySourceIsNotReadThroughAnotherUsersLink) {
  PlantLinks({{P("private/secret.txt"), "sticky/src"},
              {P("private/secret.txt"), "open/src"},
              {"/proc/self/maps", "sticky/maps"}});
  for (const std::string source : {"sticky/src", "open/src", "sticky/s*", "sticky/maps"}) {
    SCOPED_TRACE(source);
    pFileSystemObject fso;
    fso.CopyFile(P(source), P("out/"), true);
    EXPECT_TRUE(EndsWith(fso.LastErr(), Std(kPermissionDenied))) << fso.LastErr();
  }
  EXPECT_TRUE(fs::is_empty(P("out")));
  EXPECT_EQ(tmp_.Get("private/secret.txt"), "root's secret\r\n");
}

TEST_F(PathComponents, AFinalLinkOfAnotherUserIsRefusedStickyFolderOrNot) {
  PlantLinks({{P("victim.txt"), "sticky/final"}, {P("victim.txt"), "open/final"}});
  for (const char* link : {"sticky/final", "open/final"}) {
    for (int mode : {1, 2, 8}) {
      SCOPED_TRACE(std::string(link) + " mode " + std::to_string(mode));
      pFileSystemObject fso;
      auto s = fso.OpenTextFile(P(link), mode, false);
      EXPECT_TRUE(EndsWith(fso.LastErr(), Std(kPermissionDenied))) << fso.LastErr();
      EXPECT_FALSE(s && s->IsObjReady());
    }
    pFileSystemObject fso;
    fso.CopyFile(P(link), P("out/"), true);
    EXPECT_TRUE(EndsWith(fso.LastErr(), Std(kPermissionDenied))) << fso.LastErr();
  }
  EXPECT_EQ(tmp_.Get("victim.txt"), "root's own\r\n");
  EXPECT_TRUE(fs::is_empty(P("out")));
}

}  // namespace
