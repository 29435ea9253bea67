// Attributes of files and folders on Linux: the mapping of permissions,
// names and links to the attribute bits, what setting them does, the last
// access time, and the type texts from the shared MIME database.
#include "platform/core/Attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/posix/NativeAttributes.h"
#include "platform/posix/tests/NativeFixture.h"

namespace {

using namespace platform::attr;
using namespace platform::err;
using zk_test::FailureOf;

class Attributes : public zk_test::NativeTest {
 protected:
  platform::core::AttributePrimitives* System() { return &platform::posix::TheNativeAttributes(); }
  // Through the component's objects, as a program reads and sets them.
  std::int32_t Read(const std::string& name, bool folder) {
    return folder ? fs_->GetFolder(P(name))->Attributes() : fs_->GetFile(P(name))->Attributes();
  }
  void Write(const std::string& name, bool folder, std::int32_t value) {
    if (folder) {
      fs_->GetFolder(P(name))->SetAttributes(value);
    } else {
      fs_->GetFile(P(name))->SetAttributes(value);
    }
  }
  void Chmod(const std::string& name, int mode) const {
    ASSERT_EQ(::chmod(P(name).c_str(), static_cast<mode_t>(mode)), 0) << name;
  }
};

TEST_F(Attributes, PermissionsNamesAndLinksMapToBits) {
  struct Case {
    const char* name;
    bool folder;
    int bits;
  };
  Put("plain.txt", "x", 0644);
  Put("ro.txt", "x", 0444);
  Put("group-writes", "x", 0464);  // only the owner's permission counts
  Put("owner-writes", "x", 0600);
  Put(".hidden", "x", 0644);
  MakeTestFolder("sub");
  MakeTestFolder(".config");
  Chmod(".config", 0555);
  Link("plain.txt", "link");
  Link("ro.txt", ".ro-link");
  Link("sub", "folder-link");
  const Case cases[] = {
      {"plain.txt", false, kArchive},
      {"ro.txt", false, kReadOnly | kArchive},
      {"group-writes", false, kReadOnly | kArchive},
      {"owner-writes", false, kArchive},
      {".hidden", false, kHidden | kArchive},
      {"sub", true, kDirectory},
      {".config", true, kDirectory | kHidden | kReadOnly},
      {"link", false, kAlias | kArchive},
      {".ro-link", false, kAlias | kHidden | kReadOnly | kArchive},
      {"folder-link", true, kAlias | kDirectory},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.name, c.folder), c.bits) << c.name;
  EXPECT_EQ(fs_->GetFolder("/")->Attributes() & (kHidden | kDirectory), kDirectory)
      << "the root's empty name is not hidden";
}

TEST_F(Attributes, OnlyReadOnlyCanBeSet) {
  struct Case {
    const char* name;
    bool folder;
    int modeBefore;
    std::int32_t value;
    int modeAfter;
  };
  const Case cases[] = {
      {"a", false, 0644, kReadOnly, 0444},
      // Every write permission goes, not only the owner's.
      {"b", false, 0666, kReadOnly, 0444},
      // Hidden, System and Archive cannot be kept on Linux: ignored.
      {"c", false, 0664, kReadOnly | kHidden | kSystem | kArchive, 0444},
      // Clearing ReadOnly gives the owner's write permission back, nobody
      // else's.
      {"d", false, 0444, kNormal, 0644},
      {"e", false, 0440, kArchive, 0640},
      {"f", false, 0666, kNormal, 0666},
      // Bits that describe what an entry is are ignored; -1 holds ReadOnly.
      {"g", false, 0644, kDirectory | kAlias | kCompressed | kVolume, 0644},
      {"h", false, 0644, -1, 0444},
      {"i", false, 04755, kReadOnly, 04555},  // the other mode bits stay
      {"folder", true, 0755, kReadOnly, 0555},
      {"folder2", true, 0555, kNormal, 0755},
  };
  for (const Case& c : cases) {
    if (c.folder) {
      MakeTestFolder(c.name);
    } else {
      Put(c.name, "x");
    }
    Chmod(c.name, c.modeBefore);
    Write(c.name, c.folder, c.value);
    EXPECT_EQ(Mode(c.name), c.modeAfter) << c.name;
    EXPECT_EQ(Read(c.name, c.folder) & kReadOnly, (c.modeAfter & 0200) == 0 ? kReadOnly : 0)
        << c.name;
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "folder", "folder2",
                                                 "g", "h", "i"}))
      << "setting Hidden renames nothing";
}

TEST_F(Attributes, SettingThroughALinkChangesWhatItLeadsTo) {
  Put("target", "x", 0644);
  Link("target", "link");
  Write("link", false, kReadOnly);
  EXPECT_EQ(Mode("target"), 0444);
  EXPECT_EQ(Read("link", false), kAlias | kReadOnly | kArchive);
  Write("link", false, kNormal);
  EXPECT_EQ(Mode("target"), 0644);
}

TEST_F(Attributes, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to the user nobody";
  Put("victim", "x", 0644);
  MakeTestFolder("shared");
  Chmod("shared", 01777);
  Link(P("victim"), "shared/planted");
  ASSERT_EQ(::lchown(P("shared/planted").c_str(), 65534, 65534), 0);
  EXPECT_EQ(FailureOf([&] { Write("shared/planted", false, kReadOnly); }), kPermissionDenied);
  EXPECT_EQ(Mode("victim"), 0644) << "the victim's mode is untouched";
  // Looking is no change: the read follows the link as stat does.
  EXPECT_EQ(Read("shared/planted", false), kAlias | kArchive);
}

TEST_F(Attributes, AnotherUsersFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to have a file of another user";
  Put("roots", "x", 0644);
  Chmod(".", 0755);  // nobody may look in, not write
  const int number = zk_test::RunUnprivileged([&] {
    if (Read("roots", false) != kArchive) return 1;  // looking is allowed
    return FailureOf([&] { Write("roots", false, kReadOnly); });
  });
  EXPECT_EQ(number, kPermissionDenied);
  EXPECT_EQ(Mode("roots"), 0644);
}

TEST_F(Attributes, MissingEntriesFailWithTheirKindsNumber) {
  Put("gone", "x");
  MakeTestFolder("gone-folder");
  Link("nowhere", "dangling");
  auto file = fs_->GetFile(P("gone"));
  auto folder = fs_->GetFolder(P("gone-folder"));
  ASSERT_EQ(::unlink(P("gone").c_str()), 0);
  ASSERT_EQ(::rmdir(P("gone-folder").c_str()), 0);
  const std::pair<std::function<void()>, int> objectReads[] = {
      {[&] { file->Attributes(); }, kFileNotFound},
      {[&] { file->SetAttributes(0); }, kFileNotFound},
      {[&] { file->DateLastAccessed(); }, kFileNotFound},
      {[&] { file->Type(); }, kFileNotFound},
      {[&] { folder->Attributes(); }, kPathNotFound},
      {[&] { folder->SetAttributes(0); }, kPathNotFound},
      {[&] { folder->DateLastAccessed(); }, kPathNotFound},
      {[&] { folder->Type(); }, kPathNotFound},
  };
  for (const auto& [read, number] : objectReads) EXPECT_EQ(FailureOf(read), number);
  // Below the objects, the primitives' own answer for what is not there.
  const std::pair<const char*, bool> entries[] = {
      {"gone", false}, {"gone-folder", true}, {"dangling", false}};
  for (const auto& [name, folder] : entries) {
    const int missing = folder ? kPathNotFound : kFileNotFound;
    EXPECT_EQ(FailureOf([&] { platform::core::ReadAttributes(System(), P(name), folder); }),
              missing)
        << name;
    EXPECT_EQ(
        FailureOf([&] { platform::core::WriteAttributes(System(), P(name), folder, kReadOnly); }),
        missing)
        << name;
    EXPECT_EQ(FailureOf([&] { platform::core::ReadLastAccessed(System(), P(name), folder); }),
              missing)
        << name;
  }
  EXPECT_FALSE(Exists("nowhere")) << "nothing is made at a dangling link's target";
  EXPECT_EQ(FailureOf([&] { platform::core::ReadAttributes(nullptr, P("x"), false); }),
            kInvalidCall)
      << "a system without attribute primitives";
}

// An object whose path now names an entry of the other kind (or a pipe)
// fails as if its entry were gone: the read that says what the entry is
// is the object's look at it.
TEST_F(Attributes, AnEntryOfAnotherKindIsGoneForItsObject) {
  struct Case {
    const char* what;
    bool folder;  // the object: a folder, else a file
    std::function<void(const std::string&)> replace;
  };
  const Case cases[] = {
      {"a file become a folder", false,
       [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()) | ::mkdir(p.c_str(), 0700), 0); }},
      {"a file become a pipe", false,
       [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()) | ::mkfifo(p.c_str(), 0600), 0); }},
      {"a folder become a file", true,
       [](const std::string& p) {
         ASSERT_EQ(::rmdir(p.c_str()), 0);
         std::ofstream(p) << "x";
       }},
      {"a file become a link to a folder", false,
       [this](const std::string& p) {
         MakeTestFolder("elsewhere");
         ASSERT_EQ(::unlink(p.c_str()) | ::symlink(P("elsewhere").c_str(), p.c_str()), 0);
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "entry" + std::to_string(round++);
    if (c.folder) {
      MakeTestFolder(name);
    } else {
      Put(name, "x");
    }
    const platform::Ref<platform::File> file = c.folder ? nullptr : fs_->GetFile(P(name));
    const platform::Ref<platform::Folder> folder = c.folder ? fs_->GetFolder(P(name)) : nullptr;
    c.replace(P(name));
    const int missing = c.folder ? kPathNotFound : kFileNotFound;
    EXPECT_EQ(FailureOf([&] { c.folder ? folder->Attributes() : file->Attributes(); }), missing);
    EXPECT_EQ(FailureOf([&] { c.folder ? folder->DateLastAccessed() : file->DateLastAccessed(); }),
              missing);
  }
}

TEST_F(Attributes, DateLastAccessedIsTheAccessTime) {
  Put("f", "x");
  MakeTestFolder("d");
  Link("f", "l");
  const timespec times[2] = {{1'400'000'000, 123'456'789}, {1'500'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("f").c_str(), times, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, P("d").c_str(), times, 0), 0);
  using namespace std::chrono;
  const platform::DateTime expected(
      duration_cast<system_clock::duration>(seconds(1'400'000'000) + nanoseconds(123'456'789)));
  EXPECT_EQ(fs_->GetFile(P("f"))->DateLastAccessed(), expected);
  EXPECT_EQ(fs_->GetFolder(P("d"))->DateLastAccessed(), expected);
  EXPECT_EQ(fs_->GetFile(P("l"))->DateLastAccessed(), expected)
      << "a link's is that of what it leads to";
}

// Points the XDG data folders of the process at `home` and `dirs` for the
// life of the object, and back.
class DataFolders {
 public:
  DataFolders(const std::string& home, const std::string& dirs)
      : home_(Get("XDG_DATA_HOME")), dirs_(Get("XDG_DATA_DIRS")) {
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
  }
  ~DataFolders() {
    Set("XDG_DATA_HOME", home_);
    Set("XDG_DATA_DIRS", dirs_);
  }
  DataFolders(const DataFolders&) = delete;
  DataFolders& operator=(const DataFolders&) = delete;

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> home_;
  std::optional<std::string> dirs_;
};

class Types : public Attributes {
 protected:
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(P(name), std::ios::binary) << text;
  }
  void MakeFolders(std::initializer_list<const char*> names) const {
    for (const char* name : names) MakeTestFolder(name);
  }
  std::string Type(const std::string& name, bool folder = false) {
    return platform::core::TypeText(System(), name, folder);
  }
};

TEST_F(Types, TypesComeFromTheSharedMimeDatabase) {
  MakeFolders({"home", "high", "high/mime", "high/mime/text", "high/mime/application",
               "high/mime/image", "high/mime/inode", "low", "low/mime", "low/mime/text"});
  Write("high/mime/globs2",
        "# weight:type:pattern[:flags]\n"
        "50:text/plain:*.txt\n"
        "50:text/x-readme:README\n"
        "50:text/x-readme-glob:READ*\n"
        "60:application/x-compressed-tar:*.tar.gz\n"
        "50:application/gzip:*.gz\n"
        "50:text/x-c:*.C:cs\n"
        "50:text/x-csrc:*.c\n"
        "40:image/x-special:img-*.dat\n"
        "10:image/x-weak:*.dat\n"
        "50:application/x-dropped:__NOGLOBS__\n"
        "not a line of the database\n"
        "x:text/plain:*.bad-weight\n");
  Write("low/mime/globs2",
        "50:application/x-dropped:*.drop\n"
        "50:text/x-low:*.low\n"
        "50:text/plain:*.text\n");
  Write("high/mime/text/plain.xml",
        "<?xml version=\"1.0\"?>\n<mime-type type=\"text/plain\">\n"
        "  <comment xml:lang=\"de\">Einfaches Textdokument</comment>\n"
        "  <comment>plain text document</comment>\n</mime-type>\n");
  Write("high/mime/text/x-readme.xml", "<mime-type><comment>README document</comment></mime-type>");
  Write("high/mime/text/x-c.xml", "<mime-type><comment>C source code</comment></mime-type>");
  Write("high/mime/text/x-csrc.xml",
        "<mime-type><comment>C source &amp; header &#x263A;</comment></mime-type>");
  Write("high/mime/application/x-compressed-tar.xml",
        "<mime-type><comment>Tar archive (gzip-compressed)</comment></mime-type>");
  Write("high/mime/image/x-special.xml", "<mime-type><comment>special image</comment></mime-type>");
  Write("high/mime/image/x-weak.xml", "<mime-type><comment>weak image</comment></mime-type>");
  Write("high/mime/inode/directory.xml", "<mime-type><comment>folder</comment></mime-type>");
  Write("low/mime/text/x-low.xml", "<mime-type><comment>low type</comment></mime-type>");
  Write("low/mime/text/plain.xml", "<mime-type><comment>shadowed</comment></mime-type>");

  const DataFolders data(P("home"), P("high") + ":relative/ignored:" + P("low"));
  struct Case {
    const char* name;
    bool folder;
    const char* type;
  };
  const Case cases[] = {
      {"a.txt", false, "plain text document"},
      {"A.TXT", false, "plain text document"},       // case does not count
      {"notes.text", false, "plain text document"},  // a type described in a more important folder
      {"README", false, "README document"},  // a literal name beats a pattern of the same weight
      {"READTHIS", false, "File"},           // a type without a description
      {"x.tar.gz", false, "Tar archive (gzip-compressed)"},  // the higher weight
      {"x.gz", false, "GZ File"},                            // a type without a description
      {"m.C", false, "C source code"},                       // a pattern whose case counts
      {"m.c", false, "C source & header \u263A"},
      {"img-1.dat", false, "special image"},  // the higher weight beats the suffix
      {"plain.dat", false, "weak image"},
      {"x.drop", false, "DROP File"},  // dropped by the more important folder
      {"y.low", false, "low type"},
      {"y.bad-weight", false, "BAD-WEIGHT File"},
      {"noext", false, "File"},
      {"trail.", false, "File"},
      {".bashrc", false, "BASHRC File"},
      {"weird.xyz", false, "XYZ File"},
      {"sub", true, "folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.name, c.folder), c.type) << c.name;
}

TEST_F(Types, WithoutADatabaseTheFallbackTexts) {
  MakeTestFolder("empty");
  const DataFolders data(P("empty"), P("empty"));
  EXPECT_EQ(Type("a.txt"), "TXT File");
  EXPECT_EQ(Type("a.tar.gz"), "GZ File");
  EXPECT_EQ(Type("Makefile"), "File");
  EXPECT_EQ(Type("sub", true), "File Folder");
  EXPECT_EQ(platform::core::TypeText(nullptr, "a.txt", false), "TXT File")
      << "a system without attribute primitives";
}

TEST_F(Types, TheDatabaseIsReadAgainWhenItChanges) {
  MakeFolders({"home", "db", "db/mime", "db/mime/text"});
  Write("db/mime/text/x-one.xml", "<mime-type><comment>one</comment></mime-type>");
  Write("db/mime/text/x-two.xml", "<mime-type><comment>two</comment></mime-type>");
  Write("db/mime/globs2", "50:text/x-one:*.q\n");
  const DataFolders data(P("home"), P("db"));
  EXPECT_EQ(Type("a.q"), "one");
  Write("db/mime/globs2", "50:text/x-two:*.q\n#  a longer file\n");
  EXPECT_EQ(Type("a.q"), "two");
}

TEST_F(Types, TheSystemsDatabaseWhereItIsInstalled) {
  if (::access("/usr/share/mime/globs2", R_OK) != 0) GTEST_SKIP() << "no shared MIME database";
  MakeTestFolder("home");
  const DataFolders data(P("home"), "/usr/share");
  EXPECT_NE(Type("a.txt"), "TXT File");
  EXPECT_NE(Type("a.txt"), "");
}

}  // namespace
