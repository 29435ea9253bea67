// What another user made first, where anyone may make things: a folder or a
// file that the user nobody planted in a world-writable folder (sticky, as
// /tmp, or not) before root's program came to make its own, and two of
// root's folders whose names nobody swapped in a world-writable folder
// without the sticky bit. Root's copies, moves, creates and deletes are
// refused with 70 there and nothing of root's lands in nobody's hands; a
// folder that a project's group may write stays usable; a copy that root
// makes of nobody's file is not writable by nobody.
//
// The victim is this process (root in CI); the attacker is a child that
// drops to nobody (zk_test::RunUnprivileged), so what it makes belongs to
// another user, as in a real attack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "fsobj/pFolder.h"
#include "fsobj/pTextStream.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/posix/NativeFileSystem.h"
#include "testsupport/Processes.h"
#include "testsupport/TempFolder.h"

namespace {

using zk_test::Snapshot;

namespace fs = std::filesystem;
using platform::err::kFileAlreadyExists;
using platform::err::kPermissionDenied;

constexpr uid_t kNobody = 65534;

std::string Std(std::int32_t number) { return std::string(platform::StandardDescription(number)); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct stat StatusOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Writes `text` to a new stream of `fso` and closes it; the LastErr of the
// open, "" where it opened.
std::string WriteThrough(pFileSystemObject& fso, std::shared_ptr<pTextStream> stream) {
  const std::string lastErr = fso.LastErr();
  if (stream && stream->IsObjReady()) {
    stream->WriteLine("root's secret");
    stream->CloseObj();
  }
  return lastErr;
}

// The test's folder (0755, root's) holds:
//   private/   root's, 0700: secret.txt (0644: readable by all but for its
//              folder), sub/deep.txt
//   sticky/    root's, 01777, as /tmp
//   open/      root's, 0777: world-writable, not sticky
//   project/   root's, 02775, group 65534 (nobody's group): a shared project
//   out/       root's, 0755, where root's copies go
//   mine.txt   root's file
class MadeFirst : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root as the victim and nobody as the attacker";
    ASSERT_TRUE(tmp_.Made());
    ASSERT_EQ(::chmod(tmp_.Path().c_str(), 0755), 0);
    for (const char* d : {"private", "private/sub", "sticky", "open", "project", "out"}) {
      ASSERT_EQ(::mkdir(P(d).c_str(), 0755), 0) << d;
    }
    ASSERT_EQ(::chmod(P("private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(P("sticky").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(P("open").c_str(), 0777), 0);
    ASSERT_EQ(::chown(P("project").c_str(), 0, kNobody), 0);
    ASSERT_EQ(::chmod(P("project").c_str(), 02775), 0);
    tmp_.Put("private/secret.txt", "root's secret\r\n", 0644);
    tmp_.Put("private/sub/deep.txt", "deep\r\n", 0644);
    tmp_.Put("mine.txt", "mine\r\n");
  }
  std::string P(const std::string& name) const { return tmp_.P(name); }

  // Runs `body` as the attacker; fails the test where it does not return 0.
  void AsNobody(const std::function<int()>& body) {
    ASSERT_EQ(zk_test::RunUnprivileged(body), 0) << "the attacker could not do its part";
  }

  zk_test::TempFolder tmp_{"zk-madefirst"};
};

// Nobody makes `backup` (its own) in a world-writable folder before
// root's program copies its private files there.
TEST_F(MadeFirst, AnotherUsersFolderIsNoDestination) {
  ASSERT_EQ(::mkdir(P("tree").c_str(), 0755), 0);
  tmp_.Put("tree/t.txt", "root's tree\r\n");
  struct Operation {
    const char* what;
    std::function<std::string(pFileSystemObject&, const std::string&)> run;  // LastErr
  } operations[] = {
      {"CopyFolder onto it (a merge)",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.CopyFolder(P("private"), b, true);
         return fso.LastErr();
       }},
      {"CopyFolder into it",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.CopyFolder(P("private"), b + "/", true);
         return fso.LastErr();
       }},
      {"CopyFile into it",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.CopyFile(P("private/secret.txt"), b + "/", true);
         return fso.LastErr();
       }},
      {"CopyFile to a name in it",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.CopyFile(P("private/secret.txt"), b + "/s.txt", true);
         return fso.LastErr();
       }},
      {"CopyFile with a wildcard into it",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.CopyFile(P("private/*.txt"), b + "/", true);
         return fso.LastErr();
       }},
      {"MoveFile into it",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.MoveFile(P("mine.txt"), b + "/");
         return fso.LastErr();
       }},
      {"MoveFolder into it",
       [this](pFileSystemObject& fso, const std::string& b) {
         fso.MoveFolder(P("tree"), b + "/");
         return fso.LastErr();
       }},
      {"CreateTextFile in it",
       [](pFileSystemObject& fso, const std::string& b) {
         return WriteThrough(fso, fso.CreateTextFile(b + "/new.txt", true));
       }},
      {"OpenTextFile to create in it",
       [](pFileSystemObject& fso, const std::string& b) {
         return WriteThrough(fso, fso.OpenTextFile(b + "/new.txt", 8, true));
       }},
      {"CreateFolder in it",
       [](pFileSystemObject& fso, const std::string& b) {
         fso.CreateFolder(b + "/made");
         return fso.LastErr();
       }},
  };
  for (const char* dir : {"sticky", "open"}) {
    const std::string backup = P(std::string(dir) + "/backup");
    // 0755: nobody needs no help of the world-write bit to read what lands
    // there (root's copies keep their 0644).
    AsNobody([&] { return ::mkdir(backup.c_str(), 0755) == 0 ? 0 : 1; });
    const auto privateBefore = Snapshot(P("private"));
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(dir) + ": " + op.what);
      pFileSystemObject fso;
      const std::string lastErr = op.run(fso, backup);
      // The chain passes over the level it may not make; the folder it
      // asks for at the end is then missing.
      const bool chain = std::string(op.what) == "CreateFolder in it";
      EXPECT_TRUE(EndsWith(lastErr, Std(chain ? platform::err::kPathNotFound : kPermissionDenied)))
          << lastErr;
      EXPECT_TRUE(fs::is_empty(backup)) << "root's copy went into nobody's folder";
      EXPECT_EQ(Snapshot(P("private")), privateBefore);
    }
    EXPECT_EQ(tmp_.Get("mine.txt"), "mine\r\n");
    EXPECT_EQ(tmp_.Get("tree/t.txt"), "root's tree\r\n");

    // The component's CreateFolder says 70 for the level another user made
    // first, not 58 ("there already"), so that no caller takes it for its
    // own; a level below it is not made either.
    const platform::Ref<platform::FileSystem> component = platform::posix::MakeFileSystem();
    EXPECT_EQ(component->CreateFolderLevel(backup), kPermissionDenied);
    EXPECT_EQ(component->CreateFolderLevel(backup + "/inner"), kPermissionDenied);
    EXPECT_FALSE(Exists(backup + "/inner"));
  }
}

// Nobody plants a file (0666, its own) under the name root's program is
// about to write, in a world-writable folder, sticky or not.
TEST_F(MadeFirst, AnotherUsersFileIsNotWritten) {
  struct Write {
    const char* what;
    std::function<std::string(pFileSystemObject&, const std::string&)> run;  // LastErr
    std::int32_t number = kPermissionDenied;
  } writes[] = {
      {"CreateTextFile with overwrite",
       [](pFileSystemObject& fso, const std::string& f) {
         return WriteThrough(fso, fso.CreateTextFile(f, true));
       }},
      {"CreateTextFile without overwrite",
       [](pFileSystemObject& fso, const std::string& f) {
         return WriteThrough(fso, fso.CreateTextFile(f, false));
       },
       kFileAlreadyExists},
      {"OpenTextFile to write",
       [](pFileSystemObject& fso, const std::string& f) {
         return WriteThrough(fso, fso.OpenTextFile(f, 2));
       }},
      {"OpenTextFile to append",
       [](pFileSystemObject& fso, const std::string& f) {
         return WriteThrough(fso, fso.OpenTextFile(f, 8));
       }},
      {"OpenTextFile to write, with create",
       [](pFileSystemObject& fso, const std::string& f) {
         return WriteThrough(fso, fso.OpenTextFile(f, 2, true));
       }},
      {"OpenTextFile to append, with create",
       [](pFileSystemObject& fso, const std::string& f) {
         return WriteThrough(fso, fso.OpenTextFile(f, 8, true));
       }},
      {"CopyFile over it",
       [this](pFileSystemObject& fso, const std::string& f) {
         fso.CopyFile(P("private/secret.txt"), f, true);
         return fso.LastErr();
       }},
  };
  for (const char* dir : {"sticky", "open"}) {
    const std::string planted = P(std::string(dir) + "/report.txt");
    AsNobody([&] {
      std::ofstream(planted) << "nobody's\n";
      return ::chmod(planted.c_str(), 0666);
    });
    for (const Write& w : writes) {
      SCOPED_TRACE(std::string(dir) + ": " + w.what);
      pFileSystemObject fso;
      const std::string lastErr = w.run(fso, planted);
      EXPECT_TRUE(EndsWith(lastErr, Std(w.number))) << lastErr;
      EXPECT_EQ(tmp_.Get(std::string(dir) + "/report.txt"), "nobody's\n");
      EXPECT_EQ(StatusOf(planted).st_uid, kNobody);
    }
    // Reading it is no harm.
    pFileSystemObject fso;
    auto in = fso.OpenTextFile(planted, 1, true);
    ASSERT_EQ(fso.LastErr(), "");
    EXPECT_EQ(in->ReadLine(), "nobody's");
    in->CloseObj();
  }
}

// In a world-writable folder without the sticky bit anyone may rename
// what root keeps there, so it is no place for a tree member's source or
// destination or for a new file or folder, at any level of the path; in
// the sticky folder the same requests succeed.
TEST_F(MadeFirst, AFolderAnyoneMayRenameInIsNoPlaceForTreesOrNewEntries) {
  struct Operation {
    const char* what;
    std::function<std::string(pFileSystemObject&, const std::string&)> run;  // LastErr
  } operations[] = {
      {"DeleteFolder",
       [](pFileSystemObject& fso, const std::string& d) {
         fso.DeleteFolder(d + "/jobtmp", true);
         return fso.LastErr();
       }},
      {"CopyFolder out of it",
       [this](pFileSystemObject& fso, const std::string& d) {
         fso.CopyFolder(d + "/keep", P("out/keep"), true);
         return fso.LastErr();
       }},
      {"CopyFolder into it",
       [this](pFileSystemObject& fso, const std::string& d) {
         fso.CopyFolder(P("private"), d + "/copy", true);
         return fso.LastErr();
       }},
      {"MoveFolder out of it",
       [this](pFileSystemObject& fso, const std::string& d) {
         fso.MoveFolder(d + "/keep", P("out/moved"));
         return fso.LastErr();
       }},
      {"CopyFile into it",
       [this](pFileSystemObject& fso, const std::string& d) {
         fso.CopyFile(P("mine.txt"), d + "/", true);
         return fso.LastErr();
       }},
      {"MoveFile into it",
       [this](pFileSystemObject& fso, const std::string& d) {
         fso.MoveFile(P("mine.txt"), d + "/moved.txt");
         return fso.LastErr();
       }},
      {"CreateTextFile in it",
       [](pFileSystemObject& fso, const std::string& d) {
         return WriteThrough(fso, fso.CreateTextFile(d + "/new.txt", false));
       }},
      {"CreateFolder in it",
       [](pFileSystemObject& fso, const std::string& d) {
         fso.CreateFolder(d + "/made");
         return fso.LastErr();
       }},
  };
  const auto makeTrees = [&](const std::string& d) {
    for (const char* f : {"/jobtmp", "/keep"}) ASSERT_EQ(::mkdir((d + f).c_str(), 0755), 0);
    std::ofstream(d + "/keep/data") << "keep\r\n";
  };
  // The jobs' folders in the world-writable folder itself, and in a folder
  // of root's inside it: every component counts, not only the last.
  ASSERT_EQ(::mkdir(P("open/root").c_str(), 0755), 0);
  for (const std::string& d : {P("open/root"), P("open")}) {
    makeTrees(d);
    const auto before = Snapshot(d);
    for (const Operation& op : operations) {
      SCOPED_TRACE(d + ": " + op.what);
      pFileSystemObject fso;
      const std::string lastErr = op.run(fso, d);
      const bool chain = std::string(op.what) == "CreateFolder in it";
      EXPECT_TRUE(EndsWith(lastErr, Std(chain ? platform::err::kPathNotFound : kPermissionDenied)))
          << lastErr;
      EXPECT_EQ(Snapshot(d), before);
    }
    EXPECT_TRUE(fs::is_empty(P("out")));
    EXPECT_EQ(tmp_.Get("mine.txt"), "mine\r\n");
  }
  // In the sticky folder only the owner of an entry (and root) may rename
  // it: the same requests do what they ask.
  makeTrees(P("sticky"));
  for (const Operation& op : operations) {
    SCOPED_TRACE(std::string("sticky: ") + op.what);
    pFileSystemObject fso;
    EXPECT_EQ(op.run(fso, P("sticky")), "");
  }
  EXPECT_FALSE(Exists(P("sticky/jobtmp")));
  EXPECT_EQ(tmp_.Get("out/keep/data"), "keep\r\n");
  EXPECT_EQ(tmp_.Get("out/moved/data"), "keep\r\n");
  EXPECT_EQ(tmp_.Get("sticky/copy/secret.txt"), "root's secret\r\n");
  EXPECT_EQ(tmp_.Get("sticky/mine.txt"), "mine\r\n");
  EXPECT_EQ(tmp_.Get("sticky/moved.txt"), "mine\r\n");
  EXPECT_TRUE(fs::is_directory(P("sticky/made")));
}

// Nobody swaps root's jobtmp and keep (no link involved) in a 0777 folder;
// root's DeleteFolder(jobtmp) must not delete keep's data.
TEST_F(MadeFirst, TwoOfRootsFoldersSwappedByNameAreNotDeleted) {
  for (const char* d : {"open/jobtmp", "open/keep"}) ASSERT_EQ(::mkdir(P(d).c_str(), 0755), 0);
  tmp_.Put("open/jobtmp/scratch", "scratch\r\n");
  tmp_.Put("open/keep/data", "keep\r\n");
  const std::string jobtmp = P("open/jobtmp");
  const std::string keep = P("open/keep");
  AsNobody([&] {
    return ::renameat2(AT_FDCWD, jobtmp.c_str(), AT_FDCWD, keep.c_str(), RENAME_EXCHANGE) == 0 ? 0
                                                                                               : 1;
  });
  ASSERT_EQ(tmp_.Get("open/jobtmp/data"), "keep\r\n") << "the names were not swapped";

  pFileSystemObject fso;
  fso.DeleteFolder(jobtmp, true);
  EXPECT_TRUE(EndsWith(fso.LastErr(), Std(kPermissionDenied))) << fso.LastErr();
  EXPECT_EQ(tmp_.Get("open/jobtmp/data"), "keep\r\n") << "root's keep/data was deleted";
  EXPECT_EQ(tmp_.Get("open/keep/scratch"), "scratch\r\n");
}

// TMPDIR names where a program makes its temporary files: a folder anyone
// may rename in is refused for them; in a sticky one a name that nobody
// took first is refused too (58 without overwrite, 70 with it).
TEST_F(MadeFirst, TemporaryFilesGoOnlyWhereNobodyCanTakeThem) {
  const char* previous = ::getenv("TMPDIR");
  const std::string saved = previous ? previous : "";
  const auto tempFile = [&](const char* folder, bool overwrite, const std::string& planted) {
    ::setenv("TMPDIR", P(folder).c_str(), 1);
    pFileSystemObject fso;
    const auto temp = fso.GetSpecialFolder(2);
    EXPECT_EQ(fso.LastErr(), "");
    const std::string name = temp->Path() + "/" + (planted.empty() ? fso.GetTempName() : planted);
    return WriteThrough(fso, fso.CreateTextFile(name, overwrite));
  };

  EXPECT_TRUE(EndsWith(tempFile("open", false, ""), Std(kPermissionDenied)));
  EXPECT_TRUE(fs::is_empty(P("open"))) << "root's temporary file was made in the 0777 folder";

  EXPECT_EQ(tempFile("sticky", false, ""), "");
  const std::string taken = P("sticky/radB00B5.tmp");
  AsNobody([&] {
    std::ofstream(taken) << "nobody's\n";
    return ::chmod(taken.c_str(), 0666);
  });
  EXPECT_TRUE(EndsWith(tempFile("sticky", false, "radB00B5.tmp"), Std(kFileAlreadyExists)));
  EXPECT_TRUE(EndsWith(tempFile("sticky", true, "radB00B5.tmp"), Std(kPermissionDenied)));
  EXPECT_EQ(zk_test::ReadFile(taken), "nobody's\n");

  if (previous) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// A project folder that its group may write (02775) is the members' own
// place: what one member made there is used by another as always. The rule
// looks at the world-write bit only.
TEST_F(MadeFirst, AFolderTheGroupMayWriteStaysUsable) {
  const std::string shared = P("project/shared");
  const std::string notes = P("project/notes.txt");
  AsNobody([&] {
    if (::mkdir(shared.c_str(), 02775) != 0 || ::chmod(shared.c_str(), 02775) != 0) return 1;
    std::ofstream(notes) << "nobody's notes\r\n";
    return ::chmod(notes.c_str(), 0664);
  });
  ASSERT_EQ(StatusOf(shared).st_uid, kNobody);

  pFileSystemObject fso;
  fso.CopyFolder(P("private"), shared + "/copy", true);
  EXPECT_EQ(fso.LastErr(), "");
  fso.CopyFile(P("mine.txt"), shared + "/", true);
  EXPECT_EQ(fso.LastErr(), "");
  EXPECT_EQ(WriteThrough(fso, fso.CreateTextFile(P("project/new.txt"), false)), "");
  EXPECT_EQ(WriteThrough(fso, fso.OpenTextFile(notes, 8)), "");
  fso.CreateFolder(shared + "/made");
  EXPECT_EQ(fso.LastErr(), "");
  fso.MoveFolder(shared + "/copy", shared + "/made/");
  EXPECT_EQ(fso.LastErr(), "");
  fso.DeleteFolder(shared + "/made", true);
  EXPECT_EQ(fso.LastErr(), "");

  EXPECT_EQ(tmp_.Get("project/shared/mine.txt"), "mine\r\n");
  EXPECT_EQ(tmp_.Get("project/notes.txt"), "nobody's notes\r\nroot's secret\r\n");
  EXPECT_EQ(tmp_.Get("project/new.txt"), "root's secret\r\n");
  EXPECT_FALSE(Exists(shared + "/made"));
}

// A process with umask 0 makes every level of a CreateFolder chain 0777:
// the next level goes into the folder the chain has just made all the same,
// for the component's CreateFolderLevel and the facade's chain. Only that
// very folder is let through: a new file in it is still refused (anyone
// may rename in it), and a folder nobody put at a level's path after root
// made it stops the chain (nobody's place).
TEST_F(MadeFirst, AChainUnderUmaskZeroMakesEveryLevel) {
  const mode_t before = ::umask(0);
  const platform::Ref<platform::FileSystem> component = platform::posix::MakeFileSystem();
  platform::FileSystem::FolderChain chain;
  EXPECT_EQ(component->CreateFolderLevel(P("out/a"), chain), 0);
  EXPECT_EQ(component->CreateFolderLevel(P("out/a/b"), chain), 0);
  EXPECT_EQ(component->CreateFolderLevel(P("out/a/b/c"), chain), 0);
  pFileSystemObject fso;
  fso.CreateFolder(P("out/x/y/z"));
  EXPECT_EQ(fso.LastErr(), "");
  const std::string lastErr = WriteThrough(fso, fso.CreateTextFile(P("out/a/b/c/new.txt"), false));
  EXPECT_TRUE(EndsWith(lastErr, Std(kPermissionDenied))) << lastErr;

  // Nobody swaps root's fresh out/u/v (0777, in root's 0777 out/u) for a
  // folder of its own before the chain's next level.
  platform::FileSystem::FolderChain other;
  EXPECT_EQ(component->CreateFolderLevel(P("out/u"), other), 0);
  EXPECT_EQ(component->CreateFolderLevel(P("out/u/v"), other), 0);
  ::umask(before);
  AsNobody([&] {
    if (::rename(P("out/u/v").c_str(), P("out/u/roots").c_str()) != 0) return 1;
    return ::mkdir(P("out/u/v").c_str(), 0777);
  });
  ::umask(0);
  EXPECT_EQ(component->CreateFolderLevel(P("out/u/v/w"), other), kPermissionDenied);
  ::umask(before);

  for (const char* d : {"out/a", "out/a/b", "out/a/b/c", "out/x", "out/x/y", "out/x/y/z"}) {
    const struct stat st = StatusOf(P(d));
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << d;
    EXPECT_EQ(st.st_mode & 07777, 0777u) << d;
  }
  EXPECT_FALSE(Exists(P("out/a/b/c/new.txt")));
  EXPECT_FALSE(Exists(P("out/u/v/w")));
}

// Root's copies of nobody's files (0666, 0777) and folders (0777) belong
// to root: they lose the write bits of group and others, so nobody cannot
// append to root's copy. Root's copy of its own file keeps its mode, and a
// move that keeps the owner keeps it too.
TEST_F(MadeFirst, ACopyForAnotherOwnerIsNotWritableByOthers) {
  ASSERT_EQ(::mkdir(P("nobodys").c_str(), 0755), 0);
  ASSERT_EQ(::chown(P("nobodys").c_str(), kNobody, kNobody), 0);
  AsNobody([&] {
    if (::mkdir(P("nobodys/tree").c_str(), 0777) != 0 ||
        ::mkdir(P("nobodys/tree/sub").c_str(), 0777) != 0) {
      return 1;
    }
    for (const char* d : {"nobodys/tree", "nobodys/tree/sub"}) ::chmod(P(d).c_str(), 0777);
    for (const auto& [name, mode] :
         std::vector<std::pair<const char*, mode_t>>{{"nobodys/f666", 0666},
                                                     {"nobodys/f777", 0777},
                                                     {"nobodys/tree/f666", 0666},
                                                     {"nobodys/tree/sub/f777", 0777}}) {
      std::ofstream(P(name)) << "nobody's\n";
      if (::chmod(P(name).c_str(), mode) != 0) return 1;
    }
    return 0;
  });
  tmp_.Put("mine666", "mine\n", 0666);
  ASSERT_EQ(::chmod(P("mine666").c_str(), 0666), 0);

  pFileSystemObject fso;
  fso.CopyFile(P("nobodys/f666"), P("out/"), true);
  fso.CopyFile(P("nobodys/f777"), P("out/"), true);
  fso.CopyFolder(P("nobodys/tree"), P("out/tree"), true);
  fso.CopyFile(P("mine666"), P("out/"), true);
  ASSERT_EQ(fso.LastErr(), "");
  struct Case {
    const char* path;
    mode_t mode;
  } cases[] = {
      {"out/f666", 0644},     {"out/f777", 0755},      {"out/tree", 0755},
      {"out/tree/sub", 0755}, {"out/tree/f666", 0644}, {"out/tree/sub/f777", 0755},
      {"out/mine666", 0666},  // root's own: as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const struct stat st = StatusOf(P(c.path));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  // Nobody cannot append to root's copies.
  AsNobody([&] {
    for (const char* f : {"out/f666", "out/tree/f666", "out/tree/sub/f777"}) {
      const int fd = ::open(P(f).c_str(), O_WRONLY | O_APPEND);
      if (fd >= 0) {
        ::close(fd);
        return 1;
      }
    }
    return 0;
  });
}

// A move across file systems by a user that cannot keep the owner: the
// moved copy is the mover's and loses the write bits of group and others.
TEST_F(MadeFirst, AMoveAcrossFileSystemsThatCannotKeepTheOwnerDropsOthersWrite) {
  char tmpl[] = "/dev/shm/zk-madefirst-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm to serve as another file system";
  const std::string other = tmpl;
  struct Cleanup {
    std::string path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{other};
  if (StatusOf(other).st_dev == StatusOf(P("open")).st_dev) {
    GTEST_SKIP() << "/dev/shm is on the test's file system: no second file system";
  }
  ASSERT_EQ(::chmod(other.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((other + "/nobodys").c_str(), 0755), 0);
  ASSERT_EQ(::chown((other + "/nobodys").c_str(), kNobody, kNobody), 0);
  // Root's 0666 file in the 0777 folder, which anyone may rename and so
  // move away.
  tmp_.Put("open/roots666", "root's\n", 0666);
  ASSERT_EQ(::chmod(P("open/roots666").c_str(), 0666), 0);
  const std::string moved = other + "/nobodys/moved";
  AsNobody([&] {
    pFileSystemObject fso;
    fso.MoveFile(P("open/roots666"), moved);
    return fso.LastErr().empty() ? 0 : 1;
  });
  EXPECT_FALSE(Exists(P("open/roots666")));
  const struct stat st = StatusOf(moved);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(zk_test::ReadFile(moved), "root's\n");
}

}  // namespace
