#include "testsupport/Conformance.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/Component.h"
#include "platform/core/StreamText.h"
#include "platform/host/EventPump.h"

namespace zk_test {

using namespace platform::err;
using Names = std::vector<std::string>;
using Lines = std::vector<std::string>;
namespace iomode = platform::iomode;

// Runs before each test, so each one gets its own component and scratch folder. The order matters:
// the scratch factory takes the component, Root() needs the scratch object, and Sep() and P() give
// usable paths only once dir_ and sep_ are set.
void ComponentConformance::SetUp() {
  fs_ = GetParam().make();
  // A fatal failure in SetUp makes googletest skip the test body. That is why the tests
  // dereference fs_ and scratch_ without checking them again.
  ASSERT_TRUE(fs_);
  scratch_ = GetParam().scratch(fs_);
  ASSERT_TRUE(scratch_);
  dir_ = scratch_->Root();
  sep_ = platform::Separator(fs_->Syntax());
  traits_ = GetParam().traits;
}

void TreeConformance::SetUp() {
  ComponentConformance::SetUp();
  if (::testing::Test::HasFatalFailure()) return;
  // Every folder goes to another thread where one is free: the pool's
  // work and its rules, also on the small trees of these cases.
  auto* component = dynamic_cast<platform::core::Component*>(fs_.get());
  ASSERT_NE(component, nullptr) << "the tree cases set the component's threads";
  component->SetTreeWorkers({GetParam().treeWorkers, 0});
}

Setup WithTreeWorkers(Setup setup, unsigned workers) {
  setup.name += "Workers" + std::to_string(workers);
  setup.treeWorkers = workers;
  return setup;
}

// Works on its own copy of the text. With a backslash as sep_, "d/b.txt" becomes "d\b.txt"; with
// '/' the replacement changes nothing. It does not collapse or resolve anything, so "//d//" keeps
// its doubled separators.
std::string ComponentConformance::Sep(std::string text) const {
  std::replace(text.begin(), text.end(), '/', sep_);
  return text;
}

// Passes the name on without normalising it, because many tests need "d/../f", "d/" or an embedded
// NUL to reach the component as written. An empty name gives the scratch folder with a trailing
// separator, not dir_ itself.
std::string ComponentConformance::P(const std::string& name) const {
  return dir_ + sep_ + Sep(name);
}

// Opens for writing with create set, so a missing file is made and an existing one loses its old
// bytes first. The parent folder must exist. Unlike in Get, a failure is not turned into a number
// here but goes on to the caller.
void ComponentConformance::Put(const std::string& name, const std::string& bytes) const {
  auto out = fs_->OpenTextFile(P(name), iomode::kForWriting, true);
  out->Write(bytes);
  out->Close();
}

// Returns the bytes of a whole file. A failure is recorded against the file's name and the test
// goes on with an empty string, so a caller that expects "" still gets a failed test when the file
// could not be read.
std::string ComponentConformance::Get(const std::string& name) const {
  std::string bytes;
  EXPECT_EQ(FailureOf([&] {
              auto in = fs_->OpenTextFile(P(name), iomode::kForReading, false);
              // ReadAll at the end of a stream fails with kInputPastEnd, also for an empty file.
              // Asking first lets an empty file come back as "".
              if (!in->AtEndOfStream()) bytes = in->ReadAll();
              in->Close();
            }),
            0)
      << name;
  return bytes;
}

void ComponentConformance::MakeTestFolder(const std::string& name) const {
  ASSERT_TRUE(fs_->CreateFolder(P(name))) << name;
}

// Merges files and folders into one list, so the result does not tell which kind a name is. The
// sort is by byte value, and expected lists must be written in that order: ".h" before "10",
// "UPPER.TXT" before "dotted.txt". An empty argument means the scratch folder itself.
Names ComponentConformance::Entries(const std::string& folder) const {
  Names names;
  auto f = fs_->GetFolder(folder.empty() ? dir_ : P(folder));
  // Both collections are held in variables because the loops bind to what the Refs point at. A
  // temporary Ref in the loop head would be released before the first pass.
  auto files = f->Files();
  auto folders = f->SubFolders();
  for (const auto& file : *files) names.push_back(file->Name());
  for (const auto& sub : *folders) names.push_back(sub->Name());
  std::sort(names.begin(), names.end());
  return names;
}

platform::Ref<platform::TextStream> ComponentConformance::Open(const std::string& name, int mode,
                                                               bool create) const {
  return fs_->OpenTextFile(P(name), mode, create);
}

// Writes the bytes to in.txt and collects lines until the stream reports its end. Empty bytes give
// no lines at all, while "\n" gives one empty line. Each call replaces in.txt, so tests can call
// this in a loop.
Lines ComponentConformance::ReadLines(const std::string& bytes) const {
  Put("in.txt", bytes);
  auto in = Open("in.txt", iomode::kForReading);
  Lines lines;
  while (!in->AtEndOfStream()) lines.push_back(in->ReadLine());
  // One read more than there are lines must fail. This catches a stream that reports its end too
  // early or hands out an extra empty line after a final line end.
  EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), kInputPastEnd);
  in->Close();
  return lines;
}

// True for a file or a folder. A link that leads nowhere answers false to both questions, so false
// does not prove that the name is free; tests that use this on links keep the target in place.
bool ComponentConformance::Exists(const std::string& name) const {
  return fs_->FileExists(P(name)) || fs_->FolderExists(P(name));
}

Names ComponentConformance::Tree(const std::string& name) const {
  Names tree;
  // The folders still to list, as paths relative to `name`.
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string rel = pending.back();
    pending.pop_back();
    auto folder = fs_->GetFolder(P(rel.empty() ? name : name + "/" + rel));
    const std::string prefix = rel.empty() ? "" : rel + "/";
    const auto files = folder->Files();
    for (const auto& file : *files) {
      tree.push_back(prefix + file->Name() + "=" + Get(name + "/" + prefix + file->Name()));
    }
    const auto subFolders = folder->SubFolders();
    for (const auto& sub : *subFolders) {
      tree.push_back(prefix + sub->Name() + "/");
      pending.push_back(prefix + sub->Name());
    }
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

void ComponentConformance::MakeTree(const std::string& name) const {
  MakeTestFolder(name);
  MakeTestFolder(name + "/sub");
  MakeTestFolder(name + "/sub/deeper");
  MakeTestFolder(name + "/empty");
  Put(name + "/a.txt", "alpha");
  Put(name + "/sub/b.txt", "beta");
  Put(name + "/sub/deeper/c.txt", "gamma");
}

namespace {

// --- FileExists and FolderExists -------------------------------------------

TEST_P(ComponentConformance, ExistsAnswersForFilesAndFolders) {
  Put("f", "x");
  MakeTestFolder("d");
  struct Case {
    std::string path;
    bool file, folder;
  } cases[] = {
      {P("f"), true, false},
      {P("d"), false, true},
      {P("d/"), false, true},
      {P("d/."), false, true},
      {dir_ + Sep("//d//"), false, true},
      {P("f/"), false, false},  // a trailing separator names a folder
      {P("d/../f"), true, false},
      {P("none"), false, false},
      {P("none/deeper"), false, false},
      {P("f/deeper"), false, false},
      {"", false, false},
      {dir_, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_->FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(fs_->FolderExists(c.path), c.folder) << c.path;
  }
  // Case: another name, or the same one.
  EXPECT_EQ(fs_->FileExists(P("F")), !traits_.caseSensitive);
  EXPECT_EQ(fs_->FolderExists(P("D")), !traits_.caseSensitive);
}

TEST_P(ComponentConformance, AnEmbeddedNulIsABadFileName) {
  // The explicit lengths are needed: built from the bare literal, the string would end at the NUL
  // and be just "a". The messages print the size because the path itself would not print readably.
  const std::string paths[] = {P(std::string("a\0b", 3)), std::string("\0", 1)};
  for (const std::string& path : paths) {
    // Here the question fails instead of answering false, unlike for a path that merely does not
    // exist.
    EXPECT_EQ(FailureOf([&] { fs_->FileExists(path); }), kBadFileName) << path.size();
    EXPECT_EQ(FailureOf([&] { fs_->FolderExists(path); }), kBadFileName) << path.size();
  }
}

// --- GetFile, GetFolder, CreateFolder ---------------------------------------

TEST_P(ComponentConformance, GetFileAndGetFolderTakeOnlyTheirKind) {
  Put("f", "x");
  MakeTestFolder("d");
  struct Case {
    std::string path;
    int file, folder;
  } cases[] = {
      {P("f"), 0, kPathNotFound},
      {P("d"), kFileNotFound, 0},
      {P("none"), kFileNotFound, kPathNotFound},
      {P("none/f"), kPathNotFound, kPathNotFound},
      {P("f/"), kFileNotFound, kPathNotFound},
      {"", kFileNotFound, kPathNotFound},
      {P(std::string("f\0", 2)), kBadFileName, kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->GetFile(c.path); }), c.file) << c.path;
    EXPECT_EQ(FailureOf([&] { fs_->GetFolder(c.path); }), c.folder) << c.path;
  }
}

TEST_P(ComponentConformance, ObjectsAreBoundToTheNormalisedPath) {
  MakeTestFolder("d");
  Put("d/f", "xyz");
  auto file = fs_->GetFile(P("d//./f"));
  EXPECT_EQ(file->Name(), "f");
  EXPECT_EQ(file->Path(), P("d/f"));
  EXPECT_EQ(file->Size(), 3);
  auto folder = fs_->GetFolder(P("d") + sep_);
  EXPECT_EQ(folder->Name(), "d");
  EXPECT_EQ(folder->Path(), P("d"));
  EXPECT_FALSE(folder->IsRootFolder());
  ASSERT_TRUE(folder->ParentFolder());
  EXPECT_EQ(folder->ParentFolder()->Path(), dir_);
  EXPECT_EQ(folder->Size(), 3);

  fs_->DeleteFile(P("d/f"), false);
  EXPECT_EQ(FailureOf([&] { file->Size(); }), kFileNotFound) << "a read after the file went";
}

TEST_P(ComponentConformance, CreateFolderMakesOneLevel) {
  Put("f", "x");
  auto made = fs_->CreateFolder(P("new"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Path(), P("new"));
  EXPECT_EQ(fs_->CreateFolder(P("new2/"))->Path(), P("new2"));
  // An existing file blocks the name just as an existing folder does. For "a/b" the folder "a" is
  // missing and is not made on the way, since one call makes one level.
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {P("new"), kFileAlreadyExists}, {P("f"), kFileAlreadyExists}, {dir_, kFileAlreadyExists},
      {P("a/b"), kPathNotFound},      {P("f/b"), kPathNotFound},    {"", kBadFileName},
  };
  // Both calls get every row and must agree, one by failing with the number and the other by
  // returning it. This works only because no row makes anything; a folder left by the first call
  // would change the answer of the second.
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(c.path); }), c.number) << c.path;
    EXPECT_EQ(fs_->CreateFolderLevel(c.path), c.number) << c.path;
  }
  EXPECT_EQ(fs_->CreateFolderLevel(P("new3")), 0);
  // The rows that failed left nothing behind: neither "a" nor any other stray folder is listed.
  EXPECT_EQ(Entries(), (Names{"f", "new", "new2", "new3"}));
}

// The levels of one chain, kept in one FolderChain: each goes where its
// path says, also where the folder the chain made last was moved away, or
// removed and made anew, before the next level.
TEST_P(ComponentConformance, AChainMakesEachLevelWhereItsPathSays) {
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> between;  // after the chain made `top`
    int number;                                           // of the level below it
  } cases[] = {
      {"nothing", [](const std::string&) {}, 0},
      {"moved away", [&](const std::string& top) { fs_->MoveFolder(P(top), P("moved")); },
       kPathNotFound},
      {"removed and made anew",
       [&](const std::string& top) {
         fs_->DeleteFolder(P(top), true);
         fs_->CreateFolder(P(top));
       },
       0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string top = "t" + std::to_string(++n);
    platform::FileSystem::FolderChain chain;
    ASSERT_EQ(fs_->CreateFolderLevel(P(top), chain), 0);
    ASSERT_EQ(fs_->CreateFolderLevel(P(top + "/a"), chain), 0);
    EXPECT_EQ(fs_->CreateFolderLevel(P(top + "/a"), chain), kFileAlreadyExists);
    EXPECT_EQ(fs_->CreateFolderLevel(P(top + "/a/b"), chain), 0);
    EXPECT_EQ(Entries(top + "/a"), Names{"b"});
    MakeTestFolder(top + "/x");
    ASSERT_EQ(fs_->CreateFolderLevel(P(top + "/x/y"), chain), 0);
    c.between(top + "/x/y");
    EXPECT_EQ(fs_->CreateFolderLevel(P(top + "/x/y/z"), chain), c.number);
    if (c.number == 0) {
      EXPECT_EQ(Entries(top + "/x/y"), Names{"z"});
    }
    if (fs_->FolderExists(P("moved"))) {
      EXPECT_EQ(Entries("moved"), Names{}) << "a level went into the folder moved away";
      fs_->DeleteFolder(P("moved"), true);
    }
  }
}

// --- Names one system rewrites or refuses -----------------------------------

TEST_P(ComponentConformance, NamesWindowsRewritesOrRefusesAreOrdinaryElsewhere) {
  struct Case {
    std::string name;
    std::string onWindows;  // the name Windows makes of it, "" when refused
  } cases[] = {
      {"name ", "name"}, {"name.", "name"}, {"name. .", "name"}, {"NUL", ""},
      {"CON", ""},       {"aux.txt", ""},   {"COM1.txt", ""},    {"a.txt:stream", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string made = traits_.windowsNames ? c.onWindows : c.name;
    const Names listed = made.empty() ? Names{} : Names{made};
    const int refused = made.empty() ? kBadFileName : 0;

    // As a folder, made at once and as the chain asks for a level.
    const std::string d = "d" + std::to_string(++n);
    MakeTestFolder(d);
    EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(P(d + "/" + c.name)); }), refused);
    EXPECT_EQ(fs_->CreateFolderLevel(P(d + "/" + c.name + "/")),
              made.empty() ? kBadFileName : kFileAlreadyExists);
    EXPECT_EQ(Entries(d), listed);
    if (made.empty()) {
      EXPECT_EQ(FailureOf([&] { fs_->FolderExists(P(d + "/" + c.name)); }), kBadFileName);
      EXPECT_EQ(FailureOf([&] { fs_->GetFolder(P(d + "/" + c.name)); }), kBadFileName);
    } else {
      EXPECT_TRUE(fs_->FolderExists(P(d + "/" + c.name)));
      EXPECT_EQ(fs_->GetFolder(P(d + "/" + c.name))->Name(), made);
    }

    // As a file, written, read, copied onto and deleted.
    const std::string f = "f" + std::to_string(n);
    MakeTestFolder(f);
    const std::string path = P(f + "/" + c.name);
    EXPECT_EQ(FailureOf([&] {
                auto out = fs_->OpenTextFile(path, iomode::kForWriting, true);
                out->Write("x");
                out->Close();
              }),
              refused);
    EXPECT_EQ(Entries(f), listed);
    Put("src.txt", "copied");
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("src.txt"), path, true); }), refused);
    if (made.empty()) {
      EXPECT_EQ(FailureOf([&] { fs_->FileExists(path); }), kBadFileName);
      EXPECT_EQ(FailureOf([&] { fs_->GetFile(path); }), kBadFileName);
      EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(path, true); }), kBadFileName);
    } else {
      EXPECT_TRUE(fs_->FileExists(path));
      EXPECT_EQ(Get(f + "/" + c.name), "copied");
      EXPECT_EQ(fs_->GetFile(path)->Name(), made);
      fs_->DeleteFile(path, false);
    }
    EXPECT_EQ(Entries(f), Names{});
    fs_->DeleteFile(P("src.txt"), false);
  }
}

// --- Missing parent folders -------------------------------------------------

TEST_P(ComponentConformance, AMissingParentFolderIsPathNotFound) {
  Put("a.txt", "A");
  const std::string inMissing = P("missing/x.txt");
  // The calls differ in their arguments, so each is wrapped in a std::function and the table can
  // treat them alike. The lambdas capture by reference and run inside this test, while inMissing
  // still exists.
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"GetFile", [&] { fs_->GetFile(inMissing); }},
      {"GetFolder", [&] { fs_->GetFolder(inMissing); }},
      {"CreateFolder", [&] { fs_->CreateFolder(inMissing); }},
      {"CopyFile source", [&] { fs_->CopyFile(inMissing, P("b.txt"), true); }},
      {"CopyFile destination", [&] { fs_->CopyFile(P("a.txt"), inMissing, true); }},
      {"MoveFile source", [&] { fs_->MoveFile(inMissing, P("b.txt")); }},
      {"MoveFile destination", [&] { fs_->MoveFile(P("a.txt"), inMissing); }},
      {"DeleteFile", [&] { fs_->DeleteFile(inMissing, true); }},
      {"OpenTextFile to read", [&] { fs_->OpenTextFile(inMissing, 1, false); }},
      {"OpenTextFile to write", [&] { fs_->OpenTextFile(inMissing, 2, true); }},
      {"OpenTextFile to append", [&] { fs_->OpenTextFile(inMissing, 8, true); }},
      {"a file for a folder", [&] { fs_->CreateFolder(P("a.txt/sub")); }},
  };
  // The number must be kPathNotFound and not kFileNotFound even for the calls that look for a
  // file, since the folder on the way is what is missing. The last row uses a file as a folder,
  // which counts the same.
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.run), kPathNotFound) << c.what;
  // A move to a missing folder must not lose its source. Finding a.txt alone and unchanged also
  // shows that none of the failing calls made "missing" or b.txt.
  EXPECT_EQ(Entries(), Names{"a.txt"});
  EXPECT_EQ(Get("a.txt"), "A");
}

// --- CopyFile ---------------------------------------------------------------

TEST_P(ComponentConformance, CopyDestinationForms) {
  Put("a.txt", "alpha");
  MakeTestFolder("d");
  struct Case {
    std::string destination;
    int number;
    std::string lands;  // where the copy is, "" for nowhere
  } cases[] = {
      {P("new.txt"), 0, "new.txt"},
      {P("d"), 0, "d/a.txt"},
      {P("d/"), 0, "d/a.txt"},
      {dir_ + Sep("//d//"), 0, "d/a.txt"},
      {P("missing/"), kPathNotFound, ""},
      {P("missing/x.txt"), kPathNotFound, ""},
      {P("a.txt/x"), kPathNotFound, ""},
      {"", kBadFileName, ""},
  };
  for (const Case& c : cases) {
    if (fs_->FileExists(P("d/a.txt"))) fs_->DeleteFile(P("d/a.txt"), true);
    if (fs_->FileExists(P("new.txt"))) fs_->DeleteFile(P("new.txt"), true);
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), c.destination, false); }), c.number)
        << c.destination;
    if (!c.lands.empty()) {
      EXPECT_EQ(Get(c.lands), "alpha") << c.destination;
    }
  }
  if (fs_->FileExists(P("d/a.txt"))) fs_->DeleteFile(P("d/a.txt"), true);
  EXPECT_EQ(Entries(), (Names{"a.txt", "d"}));
}

TEST_P(ComponentConformance, CopyAndMoveSourceForms) {
  Put("a.txt", "alpha");
  MakeTestFolder("d");
  struct Case {
    std::string source;
    int number;
  } cases[] = {
      {P("none"), kFileNotFound},
      {P("no-folder/a.txt"), kPathNotFound},
      {P("d"), kFileNotFound},  // CopyFile and MoveFile take files
      {P("a.txt/"), kFileNotFound},
      {"", kFileNotFound},
      {P(std::string("a.txt\0x", 7)), kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(c.source, P("copy"), true); }), c.number) << c.source;
    EXPECT_EQ(FailureOf([&] { fs_->MoveFile(c.source, P("moved")); }), c.number) << c.source;
  }
  EXPECT_EQ(Entries(), (Names{"a.txt", "d"}));
}

TEST_P(ComponentConformance, CopyReplacesOnlyWhatItMay) {
  Put("a.txt", "alpha");
  struct Case {
    const char* what;
    bool readOnly;
    bool overwrite;
    int number;
    const char* after;
  } cases[] = {
      {"no overwrite", false, false, kFileAlreadyExists, "beta"},
      {"overwrite", false, true, 0, "alpha"},
      {"read-only with overwrite", true, true, kPermissionDenied, "beta"},
      {"read-only without overwrite", true, false, kFileAlreadyExists, "beta"},
  };
  for (const Case& c : cases) {
    if (fs_->FileExists(P("b.txt"))) scratch_->SetReadOnly(P("b.txt"), false);
    Put("b.txt", "beta");
    scratch_->SetReadOnly(P("b.txt"), c.readOnly);
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("b.txt"), c.overwrite); }), c.number)
        << c.what;
    EXPECT_EQ(Get("b.txt"), c.after) << c.what;
  }
  // A folder in the way of the copied file's name is not replaced.
  MakeTestFolder("d");
  MakeTestFolder("d/a.txt");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), P("d/"), true); }), kFileAlreadyExists);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt", "d"}));
}

TEST_P(ComponentConformance, CopyOntoItselfIsRefused) {
  Put("a.txt", "alpha");
  MakeTestFolder("d");
  const std::string destinations[] = {P("a.txt"), dir_ + Sep("/./a.txt"), P("d/../a.txt"), dir_,
                                      dir_ + sep_};
  for (const std::string& destination : destinations) {
    for (bool overwrite : {true, false}) {
      EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("a.txt"), destination, overwrite); }),
                kPermissionDenied)
          << "onto " << destination << (overwrite ? " with" : " without") << " overwrite";
      EXPECT_EQ(Get("a.txt"), "alpha");
    }
  }
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("*.txt"), dir_, true); }), kPermissionDenied);
  EXPECT_EQ(Get("a.txt"), "alpha");
  EXPECT_EQ(Entries(), (Names{"a.txt", "d"}));
}

// --- MoveFile ---------------------------------------------------------------

TEST_P(ComponentConformance, MoveRenamesAndNeverReplaces) {
  Put("a.txt", "alpha");
  MakeTestFolder("d");
  fs_->MoveFile(P("a.txt"), P("b.txt"));
  fs_->MoveFile(P("b.txt"), P("d"));
  fs_->MoveFile(P("d/b.txt"), P("d/c.txt"));
  fs_->MoveFile(P("d/c.txt"), dir_ + sep_);
  EXPECT_EQ(Entries(), (Names{"c.txt", "d"}));
  EXPECT_EQ(Get("c.txt"), "alpha");

  Put("other", "other");
  for (const char* destination : {"other", "c.txt"}) {
    EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), P(destination)); }), kFileAlreadyExists)
        << destination;
    EXPECT_EQ(Get("c.txt"), "alpha");
    EXPECT_EQ(Get("other"), "other");
  }
  Put("d/c.txt", "in d");
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), P("d/")); }), kFileAlreadyExists);
  EXPECT_EQ(Get("d/c.txt"), "in d");
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), P("d/c.txt")); }), kFileAlreadyExists);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("c.txt"), dir_); }), kFileAlreadyExists);
  EXPECT_EQ(Entries(), (Names{"c.txt", "d", "other"}));
  EXPECT_EQ(Get("c.txt"), "alpha");
}

// --- DeleteFile and File.Delete ---------------------------------------------

TEST_P(ComponentConformance, DeleteRemovesFilesOnly) {
  Put("a.txt", "A");
  MakeTestFolder("d");
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {P("a.txt"), 0},         {P("a.txt"), kFileNotFound}, {P("no-folder/a.txt"), kPathNotFound},
      {P("d"), kFileNotFound}, {P("d/"), kFileNotFound},    {"", kFileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(c.path, false); }), c.number) << c.path;
    EXPECT_EQ(Entries(), Names{"d"}) << c.path;
  }
}

// The caller's own links: followed by every look and read, acted on as
// links by DeleteFile and MoveFile, copied as the bytes they lead to.
TEST_P(ComponentConformance, TheCallersOwnLinksAreFollowedAndDeletedAsLinks) {
  if (!traits_.links) GTEST_SKIP() << "the component has no links";
  Put("t.txt", "abc");
  MakeTestFolder("d");
  Put("d/in.txt", "in");
  scratch_->MakeLink(P("lf"), P("t.txt"), false);
  scratch_->MakeLink(P("ld"), P("d"), true);
  scratch_->MakeLink(P("dangling"), P("nothing"), false);

  struct Look {
    const char* name;
    bool file, folder;
  } looks[] = {{"lf", true, false}, {"ld", false, true}, {"dangling", false, false}};
  for (const Look& l : looks) {
    EXPECT_EQ(fs_->FileExists(P(l.name)), l.file) << l.name;
    EXPECT_EQ(fs_->FolderExists(P(l.name)), l.folder) << l.name;
  }
  EXPECT_EQ(fs_->GetFile(P("lf"))->Size(), 3);
  EXPECT_EQ(fs_->GetFolder(P("ld"))->Files()->Count(), 1);
  EXPECT_EQ(Get("lf"), "abc");
  EXPECT_EQ(FailureOf([&] { fs_->GetFile(P("dangling")); }), kFileNotFound);

  fs_->CopyFile(P("lf"), P("copy.txt"), false);
  EXPECT_EQ(Get("copy.txt"), "abc");
  fs_->MoveFile(P("lf"), P("moved"));
  EXPECT_FALSE(Exists("lf"));
  EXPECT_EQ(Get("moved"), "abc");
  fs_->DeleteFile(P("moved"), false);
  EXPECT_FALSE(fs_->FileExists(P("moved")));
  EXPECT_EQ(Get("t.txt"), "abc");  // the target stays
}

TEST_P(ComponentConformance, AReadOnlyFileGoesOnlyWithForce) {
  Put("ro", "r");
  scratch_->SetReadOnly(P("ro"), true);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("ro"), false); }), kPermissionDenied);
  EXPECT_TRUE(Exists("ro"));
  fs_->DeleteFile(P("ro"), true);
  EXPECT_FALSE(Exists("ro"));

  // Through the file object too.
  Put("ro", "r");
  scratch_->SetReadOnly(P("ro"), true);
  auto file = fs_->GetFile(P("ro"));
  EXPECT_EQ(FailureOf([&] { file->Delete(false); }), kPermissionDenied);
  EXPECT_TRUE(Exists("ro"));
  file->Delete(true);
  EXPECT_FALSE(Exists("ro"));

  // Among wildcard matches, one read-only file refuses the whole delete.
  Put("a.txt", "A");
  Put("b.txt", "B");
  scratch_->SetReadOnly(P("b.txt"), true);
  Put("c.txt", "C");
  Put("keep.log", "K");
  // b.txt stands between a.txt and c.txt in name order, yet both of those must survive. The
  // matches therefore have to be checked before the first delete. MoveFile with a wildcard behaves
  // differently and keeps the moves made before a refusal.
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("*.txt"), false); }), kPermissionDenied);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt", "c.txt", "keep.log"}));
  fs_->DeleteFile(P("*.txt"), true);
  EXPECT_EQ(Entries(), Names{"keep.log"});
}

// --- Attributes and the reads beside them -------------------------------------

TEST_P(ComponentConformance, ReadOnlySetAndReadBackRefusesADeleteWithoutForce) {
  using namespace platform::attr;
  Put("a.txt", "A");
  Put("b.txt", "B");
  auto file = fs_->GetFile(P("a.txt"));
  EXPECT_EQ(file->Attributes() & (kReadOnly | kDirectory | kAlias | kVolume), 0);
  file->SetAttributes(file->Attributes() | kReadOnly);
  EXPECT_EQ(file->Attributes() & kReadOnly, kReadOnly);
  EXPECT_EQ(fs_->GetFile(P("a.txt"))->Attributes() & kReadOnly, kReadOnly)
      << "another object of the same file sees it";
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("a.txt"), false); }), kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("?.txt"), false); }), kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { file->Delete(false); }), kPermissionDenied);
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt"}));

  // The bits that say what an entry is cannot be set, nor ReadOnly kept by
  // a value without it.
  file->SetAttributes(kDirectory | kAlias | kVolume);
  EXPECT_EQ(file->Attributes() & (kReadOnly | kDirectory | kAlias | kVolume), 0);
  fs_->DeleteFile(P("a.txt"), false);
  EXPECT_EQ(Entries(), Names{"b.txt"});
  EXPECT_EQ(FailureOf([&] { file->Attributes(); }), kFileNotFound);
  EXPECT_EQ(FailureOf([&] { file->SetAttributes(kReadOnly); }), kFileNotFound);

  // What the scratch folder calls read-only is the component's ReadOnly.
  scratch_->SetReadOnly(P("b.txt"), true);
  EXPECT_EQ(fs_->GetFile(P("b.txt"))->Attributes() & kReadOnly, kReadOnly);
  scratch_->SetReadOnly(P("b.txt"), false);
  EXPECT_EQ(fs_->GetFile(P("b.txt"))->Attributes() & kReadOnly, 0);

  MakeTestFolder("d");
  auto folder = fs_->GetFolder(P("d"));
  EXPECT_EQ(folder->Attributes() & (kDirectory | kAlias), kDirectory);
  folder->SetAttributes(kNormal);
  EXPECT_EQ(folder->Attributes() & kDirectory, kDirectory) << "a folder stays a folder";
}

TEST_P(ComponentConformance, ParentFolderTypeAndLastAccess) {
  MakeTestFolder("sub");
  Put("sub/noext", "x");
  Put("sub/a.zk-unknown-extension", "x");
  auto file = fs_->GetFile(P("sub/noext"));
  EXPECT_EQ(file->ParentFolder()->Path(), P("sub"));
  EXPECT_EQ(file->ParentFolder()->ParentFolder()->Path(), dir_);
  EXPECT_EQ(file->Type(), "File");
  EXPECT_EQ(fs_->GetFile(P("sub/a.zk-unknown-extension"))->Type(), "ZK-UNKNOWN-EXTENSION File");
  EXPECT_FALSE(fs_->GetFolder(P("sub"))->Type().empty());

  // A file just written was last read no earlier than an hour before it
  // was written.
  const platform::DateTime accessed = file->DateLastAccessed();
  EXPECT_GE(accessed, file->DateLastModified() - std::chrono::hours(1));
  EXPECT_GE(fs_->GetFolder(P("sub"))->DateLastAccessed(),
            fs_->GetFolder(P("sub"))->DateLastModified() - std::chrono::hours(1));

  fs_->DeleteFile(P("sub/noext"), false);
  for (const auto& read : {std::function<void()>([&] { file->Type(); }),
                           std::function<void()>([&] { file->DateLastAccessed(); }),
                           std::function<void()>([&] { file->ParentFolder(); })}) {
    EXPECT_EQ(FailureOf(read), kFileNotFound) << "a read after the file went away";
  }
}

// --- Wildcards --------------------------------------------------------------

TEST_P(ComponentConformance, WildcardsCopyEveryMatchingFile) {
  Put("a.txt", "A");
  Put("b.txt", "B");
  Put(".hidden.txt", "H");
  Put("c.log", "C");
  MakeTestFolder("folder.txt");
  MakeTestFolder("out");
  fs_->CopyFile(P("*.txt"), P("out"), true);
  if (traits_.leadingDotHidden)
    EXPECT_EQ(Entries("out"), (Names{"a.txt", "b.txt"})) << "files only, no hidden name";
  else
    EXPECT_EQ(Entries("out"), (Names{".hidden.txt", "a.txt", "b.txt"})) << "files only";

  fs_->CopyFile(P(".*"), P("out/"), true);
  EXPECT_EQ(Entries("out"), (Names{".hidden.txt", "a.txt", "b.txt"}));

  Put("a.txt", "new A");
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(P("?.txt"), P("out"), false); }), kFileAlreadyExists);
  EXPECT_EQ(Get("out/a.txt"), "A");
  fs_->CopyFile(P("?.txt"), P("out"), true);
  EXPECT_EQ(Get("out/a.txt"), "new A");
}

// '?' is one character, not one byte, whatever the program's locale says.
TEST_P(ComponentConformance, AQuestionMarkIsOneCharacter) {
  const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600
  std::vector<std::string> names = {"\xC3\xA9.txt", "\xE4\xB8\xAD.txt", astral + ".txt", "ab.txt"};
  if (traits_.namesAreBytes) names.push_back("\xFF.txt");
  for (const std::string& name : names) Put(name, name);
  MakeTestFolder("one");
  MakeTestFolder("two");
  fs_->CopyFile(P("?.txt"), P("one"), true);
  fs_->CopyFile(P("??.txt"), P("two"), true);
  Names one = {"\xC3\xA9.txt", "\xE4\xB8\xAD.txt"};
  Names two = {"ab.txt"};
  (traits_.questionMarksPerAstralCharacter == 1 ? one : two).push_back(astral + ".txt");
  if (traits_.namesAreBytes) one.push_back("\xFF.txt");
  // Where '?' may take nothing before a dot, "??.txt" takes what "?.txt"
  // takes too.
  if (traits_.dosQuestionMarks) two.insert(two.end(), one.begin(), one.end());
  std::sort(one.begin(), one.end());
  std::sort(two.begin(), two.end());
  EXPECT_EQ(Entries("one"), one);
  EXPECT_EQ(Entries("two"), two);
  const std::string where = traits_.questionMarksPerAstralCharacter == 1 ? "one/" : "two/";
  EXPECT_EQ(Get(where + astral + ".txt"), astral + ".txt");
}

TEST_P(ComponentConformance, StarDotStarAndCase) {
  Put("plain", "P");
  Put("dotted.txt", "D");
  Put("UPPER.TXT", "U");
  MakeTestFolder("out");
  fs_->CopyFile(P("*.*"), P("out"), true);
  EXPECT_EQ(Entries("out"), traits_.starDotStarMatchesAll
                                ? (Names{"UPPER.TXT", "dotted.txt", "plain"})
                                : (Names{"UPPER.TXT", "dotted.txt"}));
  MakeTestFolder("lower");
  fs_->CopyFile(P("*.txt"), P("lower"), true);
  EXPECT_EQ(Entries("lower"),
            traits_.caseSensitive ? (Names{"dotted.txt"}) : (Names{"UPPER.TXT", "dotted.txt"}));
}

TEST_P(ComponentConformance, AWildcardThatMatchesNothingChangesNothing) {
  Put("a.txt", "A");
  MakeTestFolder("d.none");
  MakeTestFolder("out");
  struct Case {
    std::string source, destination;
    int number;
  } cases[] = {
      {P("*.none"), P("out"), kFileNotFound},
      {P("*.txt"), P("missing"), kPathNotFound},  // the destination must be a folder
      {P("*.txt"), P("a.txt"), kPathNotFound},
      {P("no-folder/*"), P("out"), kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->CopyFile(c.source, c.destination, true); }), c.number)
        << c.source << " to " << c.destination;
    EXPECT_EQ(FailureOf([&] { fs_->MoveFile(c.source, c.destination); }), c.number)
        << c.source << " to " << c.destination;
  }
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("*.none"), true); }), kFileNotFound);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P("no-folder/*"), true); }), kPathNotFound);
  EXPECT_EQ(Entries(), (Names{"a.txt", "d.none", "out"}));
  EXPECT_EQ(Entries("out"), Names{});
}

TEST_P(ComponentConformance, MoveWithAWildcard) {
  Put("a.txt", "A");
  Put("b.txt", "B");
  Put("c.log", "C");
  MakeTestFolder("out");
  Put("out/b.txt", "old B");
  // In name order: a.txt goes, then b.txt is refused.
  EXPECT_EQ(FailureOf([&] { fs_->MoveFile(P("*.txt"), P("out")); }), kFileAlreadyExists);
  EXPECT_EQ(Entries(), (Names{"b.txt", "c.log", "out"}));
  EXPECT_EQ(Entries("out"), (Names{"a.txt", "b.txt"}));
  EXPECT_EQ(Get("out/b.txt"), "old B");
  EXPECT_EQ(Get("b.txt"), "B");
}

// --- Sizes and collections --------------------------------------------------

TEST_P(ComponentConformance, SizesBeyondThirtyTwoBits) {
  MakeTestFolder("d");
  Put("d/sparse", "");
  for (std::int64_t bytes :
       {std::int64_t{2147483647}, std::int64_t{2147483648LL}, (std::int64_t{1} << 33) + 5}) {
    scratch_->SetSize(P("d/sparse"), bytes);
    EXPECT_EQ(fs_->GetFile(P("d/sparse"))->Size(), bytes);
    EXPECT_EQ(fs_->GetFolder(P("d"))->Size(), bytes);
  }
}

TEST_P(ComponentConformance, FilesAndSubFoldersAgreeWithTheExistsTests) {
  for (const char* name : {"b", "a", "_", "10", "9", ".h"}) Put(name, name);
  MakeTestFolder("sub2");
  MakeTestFolder("sub1");
  Put("sub1/inner", "i");
  MakeTestFolder("sub1/deeper");

  auto folder = fs_->GetFolder(dir_);
  auto files = folder->Files();
  auto folders = folder->SubFolders();
  std::set<std::string> seen;
  std::int32_t indexOfA = -1;
  for (std::int32_t i = 0; i < files->Count(); ++i)
    if (files->Item(i)->Name() == "a") indexOfA = i;
  for (const auto& file : *files) {
    EXPECT_TRUE(fs_->FileExists(file->Path())) << file->Path();
    EXPECT_FALSE(fs_->FolderExists(file->Path())) << file->Path();
    EXPECT_EQ(file->Path(), P(file->Name()));
    seen.insert(file->Name());
  }
  EXPECT_EQ(seen, (std::set<std::string>{".h", "10", "9", "_", "a", "b"}));
  seen.clear();
  for (const auto& sub : *folders) {
    EXPECT_TRUE(fs_->FolderExists(sub->Path())) << sub->Path();
    EXPECT_FALSE(fs_->FileExists(sub->Path())) << sub->Path();
    seen.insert(sub->Name());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"sub1", "sub2"}));
  EXPECT_EQ(files->Count(), 6);
  EXPECT_EQ(folders->Count(), 2);
  for (int index : {-1, 6, 1 << 30}) {
    EXPECT_EQ(FailureOf([&] { files->Item(index); }), kInvalidCall) << index;
  }

  // A snapshot: a later change shows in a new collection only.
  fs_->DeleteFile(P("a"), true);
  Put("new", "n");
  EXPECT_EQ(files->Count(), 6);
  EXPECT_EQ(FailureOf([&] { files->Item(indexOfA)->Size(); }), kFileNotFound)
      << "the item of a file that went";
  seen.clear();
  auto again = fs_->GetFolder(dir_)->Files();
  for (const auto& file : *again) seen.insert(file->Name());
  EXPECT_EQ(seen, (std::set<std::string>{".h", "10", "9", "_", "b", "new"}));
  auto empty = fs_->GetFolder(P("sub2"));
  EXPECT_EQ(empty->Files()->Count(), 0);
  EXPECT_EQ(empty->SubFolders()->Count(), 0);
  EXPECT_EQ(fs_->GetFolder(P("sub1"))->Size(), 1);
}

// --- Text streams -----------------------------------------------------------

TEST_P(ComponentConformance, StreamReadLineEndsALineAtLfOrCrLf) {
  // A line end is LF or the pair CR LF, and just one CR before the LF is dropped: "\r\r\n" leaves
  // "\r". A byte-order mark and an embedded NUL are handed out as part of the line, so the row
  // with the NUL is built with explicit lengths.
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},  // the last line without a line end
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR belongs to the line
      {"x\r", {"x\r"}},
      {"\r\r\n", {"\r"}},
      {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
      {"\xef\xbb\xbfutf-8 \xc3\xa9\n", {"\xef\xbb\xbfutf-8 \xc3\xa9"}},  // bytes as they are
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.bytes;
}

TEST_P(ComponentConformance, StreamLinesAcrossTheBuffer) {
  // Line ends at and around every power-of-two boundary a buffer may have.
  for (std::size_t at : {4095u, 4096u, 65535u, 65536u, 65537u}) {
    const std::string first(at, 'a');
    EXPECT_EQ(ReadLines(first + "\r\nb\r\n"), (Lines{first, "b"})) << at;
    EXPECT_EQ(ReadLines(first + "\nb"), (Lines{first, "b"})) << at;
  }
  // Longer than four fills of 64 KiB, so a line has to be put together from several of them, once
  // with a line end and once without.
  const std::string huge(300000, 'h');
  EXPECT_EQ(ReadLines("s\n" + huge + "\r\n" + huge), (Lines{"s", huge, huge}));

  std::string many;
  Lines expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back("line " + std::to_string(i));
    // Line ends alternate, with LF after even numbers and CR LF after odd ones, so both kinds fall
    // at many positions within the buffer.
    many += expected.back() + (i % 2 ? "\r\n" : "\n");
  }
  EXPECT_EQ(ReadLines(many), expected);
}

// ReadLine hands out lines of up to stream::kMaxLineBytes (without the line
// end); a longer one fails with 7 and breaks the stream, so that a file
// without line breaks costs a bounded read instead of all the memory.
// A long line keeps the window answering: the stream lets it process its
// events while it gathers the line, and the line still comes back whole.
TEST_P(ComponentConformance, StreamALongLineLetsTheWindowAnswer) {
  const std::string line(std::size_t{12} << 20, 'l');
  Put("long.txt", line + "\r\nnext");
  int passes = 0;
  // The pump belongs to the whole program, and this one refers to the local counter. The previous
  // pump is kept so that it can be put back before the counter goes out of scope.
  const platform::EventPump previous = platform::SetEventPump([&] { ++passes; });
  auto in = Open("long.txt", iomode::kForReading);
  const std::string got = in->ReadLine();
  // Taken directly after the long line, so that the last check can show that the short line "next"
  // ran no further pass.
  const int duringLine = passes;
  EXPECT_EQ(in->ReadLine(), "next");
  in->Close();
  platform::SetEventPump(previous);
  EXPECT_EQ(got.size(), line.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 12 MiB each.
  EXPECT_TRUE(got == line);
  EXPECT_GE(duringLine, 4) << "no pass of the window's events while 12 MiB were gathered";
  EXPECT_EQ(passes, duringLine) << "a short line needs none";
}

TEST_P(ComponentConformance, StreamALinePastTheBoundFailsAndBreaksTheStream) {
  constexpr std::size_t kMax = platform::stream::kMaxLineBytes;
  const std::string atBound(kMax, 'b');
  // The bound applies to the line without its line end, so kMax bytes followed by CR LF still fit.
  // A CR with no LF after it is content: kMax bytes plus that CR make kMax + 1 and fail.
  struct Case {
    const char* what;
    std::string bytes;
    bool fits;
  };
  const Case cases[] = {
      {"at the bound, CR LF", "first\n" + atBound + "\r\nlast", true},
      {"at the bound, LF", "first\n" + atBound + "\nlast", true},
      {"at the bound, the last line", "first\n" + atBound, true},
      {"one past, CR LF", "first\n" + atBound + "x\r\nlast", false},
      {"one past, the last line", "first\n" + atBound + "x", false},
      {"a CR that is part of the line", "first\n" + atBound + "\r", false},
      {"far past, no line end", "first\n" + atBound + std::string(kMax / 2, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("long.txt", c.bytes);
    auto in = Open("long.txt", iomode::kForReading);
    // The short first line shows that the stream works and that it is the long line, not the size
    // of the file, that breaks it.
    EXPECT_EQ(in->ReadLine(), "first");
    if (c.fits) {
      EXPECT_EQ(in->ReadLine(), atBound);
      // The stream is released at the end of the pass without a Close, before the next row
      // rewrites long.txt.
      continue;
    }
    EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), platform::err::kOutOfMemory);
    // Broken: nothing of the line is handed out afterwards.
    EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), platform::err::kOutOfMemory);
    // Even the question that takes no bytes fails now. Close is the one call of these that must
    // still go through.
    EXPECT_EQ(FailureOf([&] { in->AtEndOfStream(); }), platform::err::kOutOfMemory);
    EXPECT_NO_THROW(in->Close());
  }
}

TEST_P(ComponentConformance, StreamAtEndOfLineLooksAtTheNextBytes) {
  // Looks ahead without consuming. The end of the file counts as the end of a line, but a lone CR
  // does not, since it belongs to the line's text, even as the last byte.
  struct Case {
    std::string bytes;
    bool atEnd;
  } cases[] = {
      {"", true},
      {"\n", true},
      {"\r\n", true},
      {"\rx", false},
      {"\r", false},
      {"x\n", false},
      {std::string(65535, 'a') + "\n\r\n", true},  // the CR LF straddles a fill
  };
  for (const Case& c : cases) {
    Put("in.txt", c.bytes);
    auto in = Open("in.txt", iomode::kForReading);
    // Applies to the last row alone. Its first line takes 65535 characters and an LF, so the
    // stream then stands at byte 65536, directly before the CR LF in question.
    if (c.bytes.size() > 65535) in->ReadLine();
    EXPECT_EQ(in->AtEndOfLine(), c.atEnd) << c.bytes.size();
  }
}

TEST_P(ComponentConformance, StreamReadAllGivesTheRestAndFailsAtTheEnd) {
  Put("in.txt", "first\r\nsecond\nthird");
  auto in = Open("in.txt", iomode::kForReading);
  EXPECT_EQ(in->ReadLine(), "first");
  // The CR LF after "first" was consumed with that line, while the LF inside the rest is handed
  // out unchanged.
  EXPECT_EQ(in->ReadAll(), "second\nthird");
  EXPECT_TRUE(in->AtEndOfStream());
  EXPECT_EQ(FailureOf([&] { in->ReadAll(); }), kInputPastEnd);
  EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), kInputPastEnd);
  EXPECT_TRUE(in->AtEndOfStream()) << "a read at the end consumes nothing";

  std::string big(1 << 20, 'b');
  Put("big.txt", big);
  EXPECT_EQ(Open("big.txt", iomode::kForReading)->ReadAll(), big);
  Put("empty.txt", "");
  // An empty file is at its end from the start, so ReadAll fails instead of returning "". Get
  // avoids this by asking AtEndOfStream first.
  EXPECT_EQ(FailureOf([&] { Open("empty.txt", iomode::kForReading)->ReadAll(); }), kInputPastEnd);
}

// ReadAll, and Read(n), hand out at most stream::kMaxTextBytes; a longer
// rest fails with 7 and breaks the stream, so that a file that never ends
// costs a bounded read instead of all the memory.
TEST_P(ComponentConformance, StreamReadAllHasABound) {
  constexpr std::size_t kMax = platform::stream::kMaxTextBytes;
  std::string bytes = "first\n" + std::string(kMax, 'a');
  Put("all.txt", bytes);
  {
    auto in = Open("all.txt", iomode::kForReading);
    EXPECT_EQ(in->ReadLine(), "first");
    const std::string all = in->ReadAll();
    EXPECT_EQ(all.size(), kMax);
    EXPECT_TRUE(all == std::string(kMax, 'a')) << "the rest at the bound comes back whole";
    EXPECT_TRUE(in->AtEndOfStream());
  }
  bytes += 'z';
  Put("all.txt", bytes);
  struct Case {
    const char* what;
    std::function<void(platform::TextStream&)> read;
  } cases[] = {
      {"ReadAll", [](platform::TextStream& in) { in.ReadAll(); }},
      {"Read", [](platform::TextStream& in) { in.Read(std::numeric_limits<std::int32_t>::max()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = Open("all.txt", iomode::kForReading);
    EXPECT_EQ(in->ReadLine(), "first");
    EXPECT_EQ(FailureOf([&] { c.read(*in); }), platform::err::kOutOfMemory);
    // Broken: nothing of the rest is handed out afterwards.
    EXPECT_EQ(FailureOf([&] { in->ReadAll(); }), platform::err::kOutOfMemory);
    EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), platform::err::kOutOfMemory);
    EXPECT_NO_THROW(in->Close());
  }
}

TEST_P(ComponentConformance, StreamWritesExactBytes) {
  Put("out.txt", "old content that must go");
  auto out = Open("out.txt", iomode::kForWriting);
  out->WriteLine("WriteLine");
  out->WriteBlankLines(2);
  out->Write("WriteStr");
  out->WriteBlankLines(0);
  out->Write("");
  out->Close();
  EXPECT_EQ(Get("out.txt"), "WriteLine\r\n\r\n\r\nWriteStr");
  // 9 bytes for "WriteLine", 2 for its line end, 4 for two blank lines and 8 for "WriteStr" make
  // 23. Zero blank lines and an empty text add nothing.
  EXPECT_EQ(Get("out.txt").size(), 23u);

  auto more = Open("out.txt", iomode::kForAppending);
  // Appending starts directly after "WriteStr", which had no line end. WriteLine with an empty
  // text therefore just ends that line.
  more->WriteLine("");
  more->Write("+");
  more->Close();
  EXPECT_EQ(Get("out.txt"), "WriteLine\r\n\r\n\r\nWriteStr\r\n+");

  // Pieces of every size, some beyond a buffer, come out in order.
  std::string expected;
  auto pieces = Open("pieces.txt", iomode::kForWriting, true);
  // The sizes go 1, 3, 9 and so on up to 177147, then wrap: 531441 % 200003 is 131435. Small and
  // large pieces follow each other, and the letter changes with each one, so a swapped or lost
  // piece shows.
  for (std::size_t i = 0, size = 1; i < 40; ++i, size = size * 3 % 200003) {
    std::string piece(size, static_cast<char>('a' + i % 26));
    pieces->Write(piece);
    expected += piece;
  }
  pieces->WriteBlankLines(70000);
  for (int i = 0; i < 70000; ++i) expected += "\r\n";
  pieces->Close();
  EXPECT_EQ(Get("pieces.txt"), expected);
}

TEST_P(ComponentConformance, StreamEachStreamGoesOneWay) {
  Put("f.txt", "x\n");
  auto in = Open("f.txt", iomode::kForReading);
  auto out = Open("g.txt", iomode::kForWriting, true);
  std::function<void()> reads[] = {[&] { out->ReadLine(); }, [&] { out->ReadAll(); },
                                   [&] { out->AtEndOfLine(); }, [&] { out->AtEndOfStream(); }};
  for (auto& read : reads) EXPECT_EQ(FailureOf(read), kBadFileMode);
  std::function<void()> writes[] = {[&] { in->Write("x"); }, [&] { in->WriteLine("x"); },
                                    [&] { in->WriteBlankLines(1); }};
  for (auto& write : writes) EXPECT_EQ(FailureOf(write), kBadFileMode);
  EXPECT_EQ(in->ReadLine(), "x") << "the refused writes changed nothing";
  // The direction is right here, so the negative count is what gets refused, and with another
  // number than a wrong direction gives.
  EXPECT_EQ(FailureOf([&] { out->WriteBlankLines(-1); }), kInvalidCall);
  out->Close();
  EXPECT_EQ(Get("g.txt"), "");
}

TEST_P(ComponentConformance, StreamAClosedStreamRefusesEveryMember) {
  Put("f.txt", "x\n");
  auto in = Open("f.txt", iomode::kForReading);
  auto out = Open("g.txt", iomode::kForWriting, true);
  in->Close();
  out->Close();
  in->Close();  // a second Close does nothing
  out->Close();
  // Reads go to the reader and writes to the writer, so the direction is right in each case and
  // the number can only come from the stream being closed.
  std::function<void()> members[] = {[&] { in->ReadLine(); },         [&] { in->ReadAll(); },
                                     [&] { in->AtEndOfLine(); },      [&] { in->AtEndOfStream(); },
                                     [&] { out->Write("x"); },        [&] { out->WriteLine("x"); },
                                     [&] { out->WriteBlankLines(1); }};
  for (auto& member : members) EXPECT_EQ(FailureOf(member), kBadFileName);
}

// A device is no text file, on every system: 53 in every mode, at once.
TEST_P(ComponentConformance, StreamADeviceIsNoTextFile) {
  // The scratch object supplies the path, and an empty one means that there is no device to try.
  // The same number is expected in every mode, with and without create, so the refusal must not
  // depend on how the file was to be used.
  const std::string device = scratch_->DevicePath();
  if (device.empty()) GTEST_SKIP() << "the component has no devices";
  for (int mode : {1, 2, 8}) {
    for (bool create : {false, true}) {
      EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(device, mode, create); }), kFileNotFound)
          << device << " mode " << mode << (create ? " create" : "");
    }
  }
}

// What a stream released without Close holds is written, not lost.
TEST_P(ComponentConformance, StreamReleasedWithoutCloseKeepsItsBytes) {
  {
    // The block ends the life of the one Ref to the stream, so releasing it has to write what is
    // still buffered before the file is read back below.
    auto out = Open("kept.txt", iomode::kForWriting, true);
    out->WriteLine("first");
    out->Write("second");
  }
  EXPECT_EQ(Get("kept.txt"), "first\r\nsecond");
}

TEST_P(ComponentConformance, StreamOpening) {
  Put("f.txt", "content");
  MakeTestFolder("d");
  struct Case {
    std::string path;
    int mode;
    bool create;
    int number;
  } cases[] = {
      {P("none.txt"), 1, false, kFileNotFound},
      {P("none.txt"), 2, false, kFileNotFound},
      {P("none.txt"), 8, false, kFileNotFound},
      {P("no-folder/x.txt"), 1, false, kPathNotFound},
      {P("no-folder/x.txt"), 2, true, kPathNotFound},
      {P("f.txt/x.txt"), 2, true, kPathNotFound},
      {P("d"), 1, false, kPermissionDenied},
      {P("d"), 2, true, kPermissionDenied},
      {P("d/"), 8, true, kPermissionDenied},
      {P("f.txt/"), 1, false, kPathNotFound},
      {P("f.txt"), 0, false, kInvalidCall},
      {P("f.txt"), 3, true, kInvalidCall},
      {P("f.txt"), 4, false, kInvalidCall},
      {P("f.txt"), -1, false, kInvalidCall},
      {"", 1, false, kFileNotFound},
      {"", 2, true, kBadFileName},
      {P(std::string("f.txt\0", 6)), 1, false, kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(c.path, c.mode, c.create); }), c.number)
        << c.path << " mode " << c.mode;
  }
  EXPECT_EQ(Entries(), (Names{"d", "f.txt"})) << "nothing was made";
  EXPECT_EQ(Get("f.txt"), "content") << "nothing was emptied";

  EXPECT_TRUE(Open("new.txt", iomode::kForReading, true)->AtEndOfStream());
  EXPECT_EQ(Get("new.txt"), "");
  EXPECT_EQ(Open("f.txt", iomode::kForReading, true)->ReadAll(), "content") << "create keeps";
  Open("f.txt", iomode::kForAppending)->Close();
  EXPECT_EQ(Get("f.txt"), "content");
  Open("f.txt", iomode::kForWriting)->Close();
  EXPECT_EQ(Get("f.txt"), "");
}

// --- Text streams: characters, Read, Skip, SkipLine, Line and Column ---------

// Read and Skip take characters, SkipLine the rest of a line with its line
// end; Line and Column say where the stream is, from 1.
TEST_P(ComponentConformance, StreamReadSkipAndThePosition) {
  Put("f.txt", "abc\r\ndefgh\nskipped line\n\nx\ry\nlast");
  auto in = Open("f.txt", iomode::kForReading);
  struct Step {
    // Each step starts where the one before it stopped, so the order is part of the test. Skip and
    // SkipLine return nothing, so their steps use the comma operator to give back an empty text.
    std::function<std::string()> read;
    std::string text;
    std::int32_t line, column;
  } steps[] = {
      {[&] { return in->Read(0); }, "", 1, 1},
      {[&] { return in->Read(2); }, "ab", 1, 3},
      {[&] { return in->Read(2); }, "c\r", 1, 5},  // a CR is a character until its LF
      {[&] { return in->Read(1); }, "\n", 2, 1},
      {[&] { return in->Skip(2), std::string(); }, "", 2, 3},
      {[&] { return in->Read(3); }, "fgh", 2, 6},
      {[&] { return in->SkipLine(), std::string(); }, "", 3, 1},
      {[&] { return in->SkipLine(), std::string(); }, "", 4, 1},
      {[&] { return in->ReadLine(); }, "", 5, 1},
      {[&] { return in->Read(3); }, "x\ry", 5, 4},
      {[&] { return in->ReadLine(); }, "", 6, 1},
      {[&] { return in->Read(100); }, "last", 6, 5},  // what is left
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].read(), steps[i].text) << "step " << i;
    EXPECT_EQ(in->Line(), steps[i].line) << "step " << i;
    EXPECT_EQ(in->Column(), steps[i].column) << "step " << i;
  }
  // At the end every read fails with 62 and moves nothing.
  const std::function<void()> atEnd[] = {[&] { in->Read(1); }, [&] { in->Read(0); },
                                         [&] { in->Skip(1); }, [&] { in->SkipLine(); }};
  // Read(0) belongs here too: at the start it returned "" without complaint, but at the end it
  // fails like the others.
  for (const auto& read : atEnd) EXPECT_EQ(FailureOf(read), kInputPastEnd);
  EXPECT_EQ(in->Column(), 5);
  in->Close();

  auto again = Open("f.txt", iomode::kForReading);
  EXPECT_EQ(FailureOf([&] { again->Read(-1); }), kInvalidCall);
  EXPECT_EQ(FailureOf([&] { again->Skip(-1); }), kInvalidCall);
  EXPECT_EQ(again->ReadLine(), "abc") << "a refused count consumed nothing";
  again->Skip(1000);
  EXPECT_TRUE(again->AtEndOfStream());
  EXPECT_EQ(again->Line(), 6);
  EXPECT_EQ(again->Column(), 5);
  again->Close();

  Put("one.txt", "only");
  auto one = Open("one.txt", iomode::kForReading);
  one->SkipLine();
  EXPECT_TRUE(one->AtEndOfStream()) << "the last line needs no line end";
  // Four characters were skipped, so the column is 5. There was no line end, so no new line was
  // started.
  EXPECT_EQ(one->Column(), 5);
}

TEST_P(ComponentConformance, StreamTheNewMembersGoOneWayAndEndWithClose) {
  Put("f.txt", "x\n");
  auto in = Open("f.txt", iomode::kForReading);
  auto out = Open("g.txt", iomode::kForWriting, true);
  const std::function<void()> reads[] = {[&] { out->Read(1); }, [&] { out->Skip(1); },
                                         [&] { out->SkipLine(); }};
  for (const auto& read : reads) EXPECT_EQ(FailureOf(read), kBadFileMode);
  EXPECT_EQ(out->Line(), 1) << "the position is either stream's";
  EXPECT_EQ(in->Column(), 1);
  in->Close();
  out->Close();
  const std::function<void()> members[] = {
      [&] { in->Read(1); },  [&] { in->Skip(1); }, [&] { in->SkipLine(); }, [&] { in->Line(); },
      [&] { in->Column(); }, [&] { out->Line(); }, [&] { out->Column(); }};
  for (const auto& member : members) EXPECT_EQ(FailureOf(member), kBadFileName);
  EXPECT_EQ(Get("g.txt"), "");
}

TEST_P(ComponentConformance, StreamAWriterCountsLinesAndColumns) {
  auto out = Open("out.txt", iomode::kForWriting, true);
  out->Write("abc");
  EXPECT_EQ(out->Column(), 4);
  out->WriteLine("d");
  EXPECT_EQ(out->Line(), 2);
  EXPECT_EQ(out->Column(), 1);
  out->WriteBlankLines(3);
  out->Write("x\ny");
  EXPECT_EQ(out->Line(), 6);
  EXPECT_EQ(out->Column(), 2);
  out->Close();
  EXPECT_EQ(Get("out.txt"), "abcd\r\n\r\n\r\n\r\nx\ny");
}

// In UTF-8 a character is a sequence of one to four bytes, also where the
// buffer's end cuts one; a byte that begins none is one character, handed
// out as it is, and nothing after it is lost.
TEST_P(ComponentConformance, StreamUtf8CharactersAreCharacters) {
  if (!traits_.defaultTextIsUtf8) GTEST_SKIP() << "the default text format is 8-bit";
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
  // The second line holds two bytes that begin no valid sequence. Each has to count as one
  // character and must not swallow the three-byte character after it.
  Put("f.txt", "a" + e + euro + smile + "\n" + e + "\xFF\x80" + euro);
  auto in = Open("f.txt", iomode::kForReading);
  EXPECT_EQ(in->Read(3), "a" + e + euro);
  EXPECT_EQ(in->Read(1), smile);
  EXPECT_EQ(in->Column(), 5);
  // Takes the LF and the following "é", two characters in three bytes.
  in->Skip(2);
  EXPECT_EQ(in->Read(2), "\xFF\x80");
  EXPECT_EQ(in->Read(9), euro);
  EXPECT_EQ(in->Line(), 2);
  // Four characters were passed on this line: "é", the two stray bytes and the euro sign.
  EXPECT_EQ(in->Column(), 5);
  in->Close();

  // The four-byte character starts 3, 2, 1 and 0 bytes before offset 65536. A 64 KiB buffer thus
  // cuts it after its third, second or first byte, or ends exactly in front of it.
  for (std::size_t at : {65533u, 65534u, 65535u, 65536u}) {
    const std::string before(at, 'a');
    Put("cut.txt", before + smile + e + "z");
    auto cut = Open("cut.txt", iomode::kForReading);
    cut->Skip(static_cast<std::int32_t>(at));
    EXPECT_EQ(cut->Read(1), smile) << at;
    EXPECT_EQ(cut->Read(1), e) << at;
    // The characters before it plus two more have been read, and columns count from 1, hence the
    // 3. Counted in bytes, the column would be further on.
    EXPECT_EQ(cut->Column(), static_cast<std::int32_t>(at) + 3) << at;
    EXPECT_EQ(cut->ReadAll(), "z") << at;
  }

  auto out = Open("w.txt", iomode::kForWriting, true);
  out->Write(smile.substr(0, 2));  // one character in two writes
  out->Write(smile.substr(2) + "\xFF");
  // The split character counts once, although its two halves came in separate writes, and the
  // stray byte counts once: two characters, so column 3.
  EXPECT_EQ(out->Column(), 3);
  out->Close();
  EXPECT_EQ(Get("w.txt"), smile + "\xFF") << "the bytes as they are";
}

// --- Path texts, special folders and file versions ------------------------

// The drive part of the scratch folder in Windows syntax ("C:"), "" where
// it has none.
std::string DriveOf(const platform::Ref<platform::FileSystem>& fs, const std::string& dir) {
  // The length is checked first, so dir[1] is not read on a shorter path. A Windows path without a
  // colon in second place, such as a network share, has no drive part here.
  if (fs->Syntax() != platform::PathSyntax::Windows || dir.size() < 2 || dir[1] != ':') return {};
  return dir.substr(0, 2);
}

TEST_P(ComponentConformance, PathTextsFollowTheComponentsSyntax) {
  const bool windows = fs_->Syntax() == platform::PathSyntax::Windows;
  const std::string drive = DriveOf(fs_, dir_);
  // None of them asks the file system: the folder "d" is not there.
  const struct {
    // The names are split at the last dot, so "b.tar.gz" gives "b.tar" and "gz". The syntaxes
    // disagree about ".profile": in Windows syntax it is all extension with an empty base name,
    // elsewhere all base name.
    const char* what;
    std::string got, expected;
  } cases[] = {
      {"BuildPath", fs_->BuildPath(dir_, "a"), P("a")},
      {"BuildPath, separators on both sides", fs_->BuildPath(dir_ + sep_, Sep("/d/b")), P("d/b")},
      {"BuildPath, no folder", fs_->BuildPath("", "a"), "a"},
      {"GetFileName", fs_->GetFileName(P("d/b.txt")), "b.txt"},
      {"GetFileName, written as a folder", fs_->GetFileName(P("d/b") + sep_), "b"},
      {"GetFileName, empty", fs_->GetFileName(""), ""},
      {"GetBaseName", fs_->GetBaseName(P("d/b.tar.gz")), "b.tar"},
      {"GetExtensionName", fs_->GetExtensionName(P("d/b.tar.gz")), "gz"},
      {"GetExtensionName, none", fs_->GetExtensionName(P("d/b")), ""},
      {"GetBaseName, leading dot", fs_->GetBaseName(P("d/.profile")), windows ? "" : ".profile"},
      {"GetExtensionName, leading dot", fs_->GetExtensionName(P("d/.profile")),
       windows ? "profile" : ""},
      {"GetParentFolderName", fs_->GetParentFolderName(P("d/b.txt")), P("d")},
      {"GetParentFolderName, written as a folder", fs_->GetParentFolderName(P("d") + sep_), dir_},
      {"GetParentFolderName, one relative name", fs_->GetParentFolderName("b"), ""},
      {"GetDriveName", fs_->GetDriveName(P("d/b")), drive},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // A root has no name and no parent.
  const std::string root = windows ? (drive.empty() ? std::string() : drive + "\\") : "/";
  // In Windows syntax without a drive letter no root text can be built here, and the checks are
  // left out.
  if (!root.empty()) {
    EXPECT_EQ(fs_->GetFileName(root), "");
    EXPECT_EQ(fs_->GetParentFolderName(root), "");
    // The parent of "C:\a" is "C:\", with its separator kept. Other parent names come back without
    // one.
    EXPECT_EQ(fs_->GetParentFolderName(fs_->BuildPath(root, "a")), root);
  }

  const std::string temp = fs_->GetTempName();
  // "rad" and nine more characters. The name is only a proposal, so no file may exist under it
  // afterwards.
  EXPECT_EQ(temp.size(), 12u) << temp;
  EXPECT_EQ(temp.rfind("rad", 0), 0u) << temp;
  EXPECT_FALSE(fs_->FileExists(fs_->BuildPath(dir_, temp))) << "nothing is made";
}

TEST_P(ComponentConformance, AbsolutePathNamesAreThePathsOfTheObjects) {
  MakeTestFolder("d");
  Put("d/f", "x");
  const std::string here = fs_->GetFolder(".")->Path();
  const struct {
    std::string path, expected;
  } cases[] = {
      {P("d/./f"), P("d/f")},
      {P("d/../d/f"), P("d/f")},
      {P("d") + sep_, P("d")},
      {dir_ + Sep("//d//f"), P("d/f")},
      {P("none/x"), P("none/x")},  // need not exist
      {P("d/*.txt"), P("d/*.txt")},
      {"", here},
      {".", here},
      {"x", fs_->BuildPath(here, "x")},
  };
  for (const auto& c : cases) EXPECT_EQ(fs_->GetAbsolutePathName(c.path), c.expected) << c.path;
  EXPECT_EQ(fs_->GetAbsolutePathName(P("d")), fs_->GetFolder(P("d"))->Path());
  EXPECT_EQ(fs_->GetAbsolutePathName(P("d/f")), fs_->GetFile(P("d/f"))->Path());
  // Trailing dots and blanks go where the system drops them.
  EXPECT_EQ(fs_->GetAbsolutePathName(P("d. /f")), traits_.windowsNames ? P("d/f") : P("d. /f"));
}

TEST_P(ComponentConformance, SpecialFoldersThatTheComponentHas) {
  for (const int folder : {-1, 3, 100}) {
    EXPECT_EQ(FailureOf([&] { fs_->GetSpecialFolder(folder); }), kInvalidCall) << folder;
  }
  const struct {
    int folder;
    bool has;
  } cases[] = {
      {platform::specialfolder::kWindowsFolder, traits_.systemFolders},
      {platform::specialfolder::kSystemFolder, traits_.systemFolders},
      {platform::specialfolder::kTemporaryFolder, traits_.temporaryFolder},
  };
  for (const auto& c : cases) {
    platform::Ref<platform::Folder> folder;
    // The assignment inside the lambda lets one call give both the number and the folder. A folder
    // that the component lacks is reported with the same kInvalidCall as a number out of range.
    ASSERT_EQ(FailureOf([&] { folder = fs_->GetSpecialFolder(c.folder); }),
              c.has ? 0 : kInvalidCall)
        << c.folder;
    if (!c.has) continue;
    ASSERT_TRUE(folder) << c.folder;
    const std::string path = folder->Path();
    EXPECT_TRUE(fs_->FolderExists(path)) << path;
    // The reported path must already be complete and normalised, so resolving it again changes
    // nothing.
    EXPECT_EQ(fs_->GetAbsolutePathName(path), path) << "a full path";
  }
}

TEST_P(ComponentConformance, FileVersionOfFilesWithoutOne) {
  Put("t.txt", "text");
  MakeTestFolder("d");
  const struct {
    std::string path;
    int failure;
  } cases[] = {
      {P("t.txt"), 0},         {P("none"), kFileNotFound}, {P("none/t.txt"), kPathNotFound},
      {P("d"), kFileNotFound}, {"", kFileNotFound},
  };
  for (const auto& c : cases) {
    std::string version = "unset";
    EXPECT_EQ(FailureOf([&] { version = fs_->GetFileVersion(c.path); }), c.failure) << c.path;
    if (c.failure == 0) {
      EXPECT_EQ(version, "") << c.path;
    }
  }
}

// --- Folders as trees -------------------------------------------------------

const Names kTree = {"a.txt=alpha",    "empty/",      "sub/",
                     "sub/b.txt=beta", "sub/deeper/", "sub/deeper/c.txt=gamma"};

// Whether the component has folders as trees; one without them refuses
// every tree member with 5.
bool HasTrees(const Traits& traits, platform::FileSystem& fs, const std::string& path) {
  if (traits.trees) return true;
  EXPECT_EQ(FailureOf([&] { fs.DeleteFolder(path, false); }), kInvalidCall);
  return false;
}

TEST_P(TreeConformance, DeleteFolderTakesTheWholeTree) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  Put("f.txt", "file");
  struct Case {
    std::string path;
    int number;
    Names after;  // the scratch folder's entries afterwards
  } cases[] = {
      {P("t"), 0, {"f.txt", "keep"}},
      {P("t/"), 0, {"f.txt", "keep"}},
      {P("t*"), 0, {"f.txt", "keep"}},  // the wildcard takes folders only
      {P("?"), 0, {"f.txt", "keep"}},
      {P("none"), kPathNotFound, {"f.txt", "keep", "t"}},
      {P("none/t"), kPathNotFound, {"f.txt", "keep", "t"}},
      {P("f.txt"), kPathNotFound, {"f.txt", "keep", "t"}},
      {P("x*"), kPathNotFound, {"f.txt", "keep", "t"}},
      {"", kPathNotFound, {"f.txt", "keep", "t"}},
  };
  for (const Case& c : cases) {
    if (!fs_->FolderExists(P("t"))) MakeTree("t");
    if (!fs_->FolderExists(P("keep"))) MakeTree("keep");
    EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(c.path, false); }), c.number) << c.path;
    EXPECT_EQ(Entries(), c.after) << c.path;
    EXPECT_EQ(Tree("keep"), kTree) << c.path;
  }
  EXPECT_EQ(Get("f.txt"), "file");
  // The wildcard takes every folder it matches.
  MakeTree("t2");
  fs_->DeleteFolder(P("t*"), false);
  EXPECT_EQ(Entries(), (Names{"f.txt", "keep"}));
}

TEST_P(TreeConformance, AReadOnlyFileStopsADeleteFolderWithoutForce) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("t");
  scratch_->SetReadOnly(P("t/sub/deeper/c.txt"), true);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("t"), false); }), kPermissionDenied);
  EXPECT_TRUE(fs_->FileExists(P("t/sub/deeper/c.txt")));
  EXPECT_EQ(Get("t/sub/deeper/c.txt"), "gamma");
  fs_->DeleteFolder(P("t"), true);
  EXPECT_FALSE(Exists("t"));
}

TEST_P(TreeConformance, CopyFolderDestinationForms) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("src");
  MakeTestFolder("d");
  Put("file", "in the way");
  struct Case {
    std::string source, destination;
    int number;
    std::string lands;  // where the copy is, "" for nowhere
  } cases[] = {
      {P("src"), P("new"), 0, "new"},
      {P("src"), P("d"), 0, "d"},  // an existing folder is merged into
      {P("src"), P("d/"), 0, "d/src"},
      {P("src/"), P("d/"), 0, "d/src"},
      {P("s*"), P("d"), 0, "d/src"},  // a wildcard copies into the folder
      {P("src"), P("missing/"), kPathNotFound, ""},
      {P("src"), P("missing/new"), kPathNotFound, ""},
      {P("s*"), P("missing"), kPathNotFound, ""},
      {P("src"), P("file"), kFileAlreadyExists, ""},
      {P("none"), P("new"), kPathNotFound, ""},
      {P("file"), P("new"), kPathNotFound, ""},
      {P("x*"), P("d"), kPathNotFound, ""},
      {P("src"), "", kBadFileName, ""},
  };
  for (const Case& c : cases) {
    for (const char* made : {"new", "d"}) {
      if (fs_->FolderExists(P(made))) fs_->DeleteFolder(P(made), true);
    }
    MakeTestFolder("d");
    EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(c.source, c.destination, false); }), c.number)
        << c.source << " to " << c.destination;
    if (!c.lands.empty()) {
      EXPECT_EQ(Tree(c.lands), kTree) << c.source << " to " << c.destination;
    }
    EXPECT_EQ(Tree("src"), kTree);
  }
  EXPECT_EQ(Get("file"), "in the way");
}

TEST_P(TreeConformance, CopyFolderReplacesFilesOnlyWithOverwrite) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("src");
  struct Case {
    bool overwrite;
    int number;
    const char* after;
  } cases[] = {{false, kFileAlreadyExists, "old"}, {true, 0, "beta"}};
  for (const Case& c : cases) {
    if (fs_->FolderExists(P("dst"))) fs_->DeleteFolder(P("dst"), true);
    MakeTestFolder("dst");
    MakeTestFolder("dst/sub");
    Put("dst/sub/b.txt", "old");
    Put("dst/mine.txt", "mine");
    EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("src"), P("dst"), c.overwrite); }), c.number);
    EXPECT_EQ(Get("dst/sub/b.txt"), c.after);
    EXPECT_EQ(Get("dst/mine.txt"), "mine") << "a merge keeps what the destination had";
  }
  EXPECT_EQ(Tree("dst"), (Names{"a.txt=alpha", "empty/", "mine.txt=mine", "sub/", "sub/b.txt=beta",
                                "sub/deeper/", "sub/deeper/c.txt=gamma"}));
  // An entry of the other kind is never replaced: a file where the source
  // has a folder, a folder where it has a file.
  for (const char* name : {"empty", "a.txt"}) {
    fs_->DeleteFolder(P("dst"), true);
    MakeTestFolder("dst");
    if (std::string(name) == "empty") {
      Put("dst/empty", "a file");
    } else {
      MakeTestFolder("dst/a.txt");
    }
    EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("src"), P("dst"), true); }), kFileAlreadyExists)
        << name;
  }
}

TEST_P(TreeConformance, AFolderCopiedOrMovedIntoItselfIsRefused) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("src");
  const std::string destinations[] = {
      P("src"),      P("src/"), P("src/sub/copy"), P("src/sub/"), P("src/sub/deeper/../copy"),
      P("src/empty")};
  for (const std::string& destination : destinations) {
    EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("src"), destination, true); }), kInvalidCall)
        << destination;
    EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("src"), destination); }),
              destination == P("src") || destination == P("src/empty") ? kFileAlreadyExists
                                                                       : kInvalidCall)
        << destination;
    EXPECT_EQ(Tree("src"), kTree) << "nothing written: " << destination;
  }
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("s*"), P("src/sub"), true); }), kInvalidCall);
  EXPECT_EQ(Tree("src"), kTree);
}

// The root of a mount in a tree: never entered by any tree member, what
// it holds never deleted nor copied.
TEST_P(TreeConformance, TheRootOfAMountInATreeIsNeverEntered) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("t");
  MakeTestFolder("t/m");
  if (const std::string why = scratch_->MountOther(P("t/m")); !why.empty()) GTEST_SKIP() << why;
  Put("t/m/x.txt", "mounted");
  EXPECT_EQ(fs_->GetFolder(P("t"))->Size(), 5 + 4 + 5);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("t"), P("c"), false); }), kPermissionDenied);
  EXPECT_EQ(Tree("c"), kTree);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("t/m"), true); }), kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("t"), true); }), kPermissionDenied);
  EXPECT_EQ(Get("t/m/x.txt"), "mounted");
  EXPECT_EQ(Entries("t"), Names{"m"});
}

// A wildcard that takes the destination among its matches: every match is
// checked before the first is copied or moved, so nothing is written.
TEST_P(TreeConformance, AWildcardThatTakesTheDestinationCopiesAndMovesNothing) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  for (const char* name : {"a", "b", "c"}) MakeTree(name);
  const Names before = Entries();
  EXPECT_EQ(FailureOf([&] { fs_->CopyFolder(P("*"), P("b/"), true); }), kInvalidCall);
  EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("*"), P("c/")); }), kInvalidCall);
  EXPECT_EQ(Entries(), before);
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(Tree(name), kTree) << name << " holds no copy and was not moved";
  }
}

TEST_P(TreeConformance, MoveFolderRenamesAndNeverReplaces) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("a");
  MakeTestFolder("d");
  fs_->MoveFolder(P("a"), P("b"));
  EXPECT_EQ(Entries(), (Names{"b", "d"}));
  fs_->MoveFolder(P("b"), P("d/"));
  EXPECT_EQ(Tree("d/b"), kTree);
  fs_->MoveFolder(P("d/b"), P("d/c"));
  fs_->MoveFolder(P("d/?"), dir_ + sep_);
  EXPECT_EQ(Entries(), (Names{"c", "d"}));
  EXPECT_EQ(Tree("c"), kTree);

  Put("file", "in the way");
  MakeTestFolder("d/c");
  const std::string taken[] = {P("d"), P("file"), P("d/"), P("d/c")};
  for (const std::string& destination : taken) {
    EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(P("c"), destination); }), kFileAlreadyExists)
        << destination;
    EXPECT_EQ(Tree("c"), kTree);
  }
  struct Case {
    std::string source, destination;
    int number;
  } failures[] = {
      {P("none"), P("new"), kPathNotFound},   {P("file"), P("new"), kPathNotFound},
      {P("x*"), P("d"), kPathNotFound},       {P("c"), P("missing/new"), kPathNotFound},
      {P("c*"), P("missing"), kPathNotFound},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(FailureOf([&] { fs_->MoveFolder(c.source, c.destination); }), c.number)
        << c.source << " to " << c.destination;
  }
  EXPECT_EQ(Entries(), (Names{"c", "d", "file"}));
  EXPECT_EQ(Tree("c"), kTree);
}

TEST_P(TreeConformance, FolderObjectsCopyMoveAndDeleteThemselves) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTree("t");
  auto folder = fs_->GetFolder(P("t"));
  folder->Copy(P("copy"), false);
  EXPECT_EQ(Tree("copy"), kTree);
  folder->Move(P("moved"));
  EXPECT_EQ(folder->Path(), P("moved")) << "bound to its new path";
  EXPECT_EQ(folder->Name(), "moved");
  folder->Move(P("copy/"));
  EXPECT_EQ(folder->Path(), P("copy/moved"));
  EXPECT_EQ(Tree("copy/moved"), kTree);
  scratch_->SetReadOnly(P("copy/moved/a.txt"), true);
  EXPECT_EQ(FailureOf([&] { folder->Delete(false); }), kPermissionDenied);
  folder->Delete(true);
  EXPECT_FALSE(Exists("copy/moved"));
  EXPECT_EQ(FailureOf([&] { folder->Delete(true); }), kPathNotFound);
  EXPECT_EQ(Entries(), Names{"copy"});

  // The folder's own name is a name: a '*' in it matches nothing else.
  if (!traits_.windowsNames && fs_->Syntax() == platform::PathSyntax::Posix) {
    MakeTree("a*");
    MakeTree("ab");
    fs_->GetFolder(P("a*"))->Delete(false);
    EXPECT_EQ(Entries(), (Names{"ab", "copy"}));
  }
}

// A tree of six folders, each with files and folders of its own: wide
// enough that every folder of it goes to another thread where the walk
// has threads.
Names MakeWideTree(const std::function<void(const std::string&)>& folder,
                   const std::function<void(const std::string&, const std::string&)>& put,
                   const std::string& name) {
  Names tree;
  folder(name);
  for (int f = 0; f < 6; ++f) {
    const std::string top = "f" + std::to_string(f);
    folder(name + "/" + top);
    tree.push_back(top + "/");
    for (int i = 0; i < 3; ++i) {
      const std::string file = top + "/x" + std::to_string(i) + ".txt";
      put(name + "/" + file, file);
      tree.push_back(file + "=" + file);
    }
    for (int g = 0; g < 2; ++g) {
      const std::string sub = top + "/g" + std::to_string(g);
      folder(name + "/" + sub);
      tree.push_back(sub + "/");
      for (int i = 0; i < 2; ++i) {
        const std::string file = sub + "/y" + std::to_string(i) + ".txt";
        put(name + "/" + file, file);
        tree.push_back(file + "=" + file);
      }
    }
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// The bytes of the files of a tree as MakeWideTree lays it out.
std::int64_t BytesOf(const Names& tree) {
  std::int64_t bytes = 0;
  for (const std::string& entry : tree) {
    if (const std::size_t eq = entry.find('='); eq != std::string::npos) {
      bytes += static_cast<std::int64_t>(entry.size() - eq - 1);
    }
  }
  return bytes;
}

TEST_P(TreeConformance, AWideTreeIsSizedCopiedMovedAndDeletedWhole) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  const Names tree = MakeWideTree(
      [&](const std::string& name) { MakeTestFolder(name); },
      [&](const std::string& name, const std::string& bytes) { Put(name, bytes); }, "w");
  EXPECT_EQ(fs_->GetFolder(P("w"))->Size(), BytesOf(tree));
  fs_->CopyFolder(P("w"), P("c"), false);
  EXPECT_EQ(Tree("c"), tree);
  fs_->CopyFolder(P("w"), P("c"), true);  // merged into, every file replaced
  EXPECT_EQ(Tree("c"), tree);
  fs_->MoveFolder(P("c"), P("m"));
  EXPECT_EQ(Tree("m"), tree);
  EXPECT_EQ(Entries(), (Names{"m", "w"}));
  fs_->DeleteFolder(P("m"), false);
  fs_->DeleteFolder(P("w"), false);
  EXPECT_EQ(Entries(), Names{});
}

// One entry deep in a wide tree stops the walk: the failure is the one the
// serial walk gives for that entry, and the entry is as it was. What went
// or was copied before the walk stopped depends on the threads' order.
TEST_P(TreeConformance, AFailureInAWideTreeIsTheSerialWalksNumber) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> run;
    int number;
    std::function<void()> check;
  } cases[] = {
      {"a read-only file stops a delete without force",
       [&] { scratch_->SetReadOnly(P("w/f3/g1/y0.txt"), true); },
       [&] { fs_->DeleteFolder(P("w"), false); }, kPermissionDenied,
       [&] {
         EXPECT_EQ(Get("w/f3/g1/y0.txt"), "f3/g1/y0.txt");
         scratch_->SetReadOnly(P("w/f3/g1/y0.txt"), false);
       }},
      {"a file of the destination where the source has a folder",
       [&] {
         MakeTestFolder("c");
         MakeTestFolder("c/f4");
         Put("c/f4/g0", "in the way");
       },
       [&] { fs_->CopyFolder(P("w"), P("c"), true); }, kFileAlreadyExists,
       [&] { EXPECT_EQ(Get("c/f4/g0"), "in the way"); }},
      {"a file of the destination that only overwrite replaces",
       [&] {
         MakeTestFolder("c");
         MakeTestFolder("c/f2");
         Put("c/f2/x1.txt", "kept");
       },
       [&] { fs_->CopyFolder(P("w"), P("c"), false); }, kFileAlreadyExists,
       [&] { EXPECT_EQ(Get("c/f2/x1.txt"), "kept"); }},
  };
  for (const Case& c : cases) {
    const Names tree = MakeWideTree(
        [&](const std::string& name) { MakeTestFolder(name); },
        [&](const std::string& name, const std::string& bytes) { Put(name, bytes); }, "w");
    c.arrange();
    EXPECT_EQ(FailureOf(c.run), c.number) << c.what;
    c.check();
    for (const char* name : {"w", "c"}) {
      if (fs_->FolderExists(P(name))) fs_->DeleteFolder(P(name), true);
    }
    EXPECT_EQ(Entries(), Names{}) << c.what;
  }
}

TEST_P(ComponentConformance, SubFoldersAddAndCreateTextFile) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  MakeTestFolder("d");
  auto folder = fs_->GetFolder(P("d"));
  auto subFolders = folder->SubFolders();
  auto made = subFolders->Add("new");
  EXPECT_EQ(made->Path(), P("d/new"));
  EXPECT_TRUE(fs_->FolderExists(P("d/new")));
  EXPECT_EQ(subFolders->Count(), 1);
  EXPECT_EQ(subFolders->Item(0)->Name(), "new");
  EXPECT_EQ(FailureOf([&] { subFolders->Add("new"); }), kFileAlreadyExists);
  EXPECT_EQ(FailureOf([&] { subFolders->Add(""); }), kBadFileName);
  EXPECT_EQ(FailureOf([&] { subFolders->Add("a" + std::string(1, sep_) + "b"); }), kBadFileName);
  EXPECT_EQ(FailureOf([&] { folder->Files()->Add("x"); }), kInvalidCall);

  auto out = folder->CreateTextFile("t.txt", false, false);
  out->WriteLine("one");
  out->Close();
  EXPECT_EQ(Get("d/t.txt"), "one\r\n");
  EXPECT_EQ(FailureOf([&] { folder->CreateTextFile("t.txt", false, false); }), kFileAlreadyExists);
  EXPECT_EQ(Get("d/t.txt"), "one\r\n");
  folder->CreateTextFile("t.txt", true, false)->Close();
  EXPECT_EQ(Get("d/t.txt"), "");
  EXPECT_EQ(FailureOf([&] { folder->CreateTextFile("new", true, false); }), kPermissionDenied)
      << "a folder is no text file";
  EXPECT_EQ(
      FailureOf([&] { folder->CreateTextFile("new" + std::string(1, sep_) + "x", true, false); }),
      kBadFileName);
  out = folder->CreateTextFile("t.txt", true, true);
  out->Write("a");
  out->Close();
  EXPECT_EQ(Get("d/t.txt"), std::string("\xFF\xFE"
                                        "a\x00",
                                        4))
      << "UTF-16 with its mark";
  EXPECT_EQ(Entries("d"), (Names{"new", "t.txt"}));
}

TEST_P(ComponentConformance, FileObjectsCopyMoveAndOpenThemselves) {
  if (!HasTrees(traits_, *fs_, P("x"))) GTEST_SKIP() << "no folders as trees";
  Put("a.txt", "alpha");
  MakeTestFolder("d");
  auto file = fs_->GetFile(P("a.txt"));
  file->Copy(P("b.txt"), false);
  EXPECT_EQ(Get("b.txt"), "alpha");
  EXPECT_EQ(FailureOf([&] { file->Copy(P("b.txt"), false); }), kFileAlreadyExists);
  file->Copy(P("d"), false);
  EXPECT_EQ(Get("d/a.txt"), "alpha");
  EXPECT_EQ(FailureOf([&] { file->Move(P("b.txt")); }), kFileAlreadyExists);
  file->Move(P("c.txt"));
  EXPECT_EQ(file->Path(), P("c.txt")) << "bound to its new path";
  EXPECT_EQ(file->Size(), 5);
  file->Move(P("d/"));
  EXPECT_EQ(file->Path(), P("d/c.txt"));
  EXPECT_EQ(FailureOf([&] { file->Move(P("d/")); }), kFileAlreadyExists);
  file->Move(dir_);
  EXPECT_EQ(file->Path(), P("c.txt"));
  file->Move(P("d"));
  EXPECT_EQ(file->Path(), P("d/c.txt"));

  struct Case {
    int mode, format, number;
  } cases[] = {
      {iomode::kForReading, platform::tristate::kUseDefault, 0},
      {iomode::kForReading, platform::tristate::kFalse, 0},
      {iomode::kForAppending, platform::tristate::kFalse, 0},
      {iomode::kForReading, 1, kInvalidCall},
      {3, platform::tristate::kFalse, kInvalidCall},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { file->OpenAsTextStream(c.mode, c.format)->Close(); }), c.number)
        << c.mode << " " << c.format;
  }
  auto in = file->OpenAsTextStream(iomode::kForReading, platform::tristate::kUseDefault);
  EXPECT_EQ(in->ReadAll(), "alpha");
  in->Close();
  auto out = file->OpenAsTextStream(iomode::kForWriting, platform::tristate::kFalse);
  out->Write("new");
  out->Close();
  EXPECT_EQ(Get("d/c.txt"), "new");
  // UTF-16 both ways: a mark and two bytes a character, read back as text.
  out = file->OpenAsTextStream(iomode::kForWriting, platform::tristate::kTrue);
  out->Write("\xC3\xA9");
  out->Close();
  EXPECT_EQ(Get("d/c.txt"), std::string("\xFF\xFE\xE9\x00", 4));
  in = file->OpenAsTextStream(iomode::kForReading, platform::tristate::kTrue);
  EXPECT_EQ(in->ReadAll(), "\xC3\xA9");
  in->Close();
  fs_->DeleteFile(P("d/c.txt"), true);
  EXPECT_EQ(FailureOf([&] { file->OpenAsTextStream(iomode::kForWriting, 0); }), kFileNotFound)
      << "opening never makes the file";
  EXPECT_EQ(Entries(), (Names{"b.txt", "d"}));
}

}  // namespace
}  // namespace zk_test

namespace zk_test {
namespace {

using platform::tristate::kFalse;
using platform::tristate::kTrue;
using platform::tristate::kUseDefault;

// "é中" and U+1F600 in UTF-16LE, after its byte-order mark.
const std::string kUtf16Text =
    std::string("\xFF\xFE\xE9\x00\x2D\x4E\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 14);
const std::string kUtf8Text = "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";

}  // namespace

// A text file in each form: UTF-16LE with its byte-order mark, read back as
// UTF-8; the component's own form and the 8-bit form alike for ASCII.
TEST_P(ComponentConformance, StreamFormatsWriteAndReadTheirForm) {
  auto out = fs_->OpenTextFile(P("u.txt"), iomode::kForWriting, true, kTrue);
  out->WriteLine(kUtf8Text);
  out->Close();
  // Get opens the file in the default format, which hands the bytes out undecoded. This makes the
  // mark and the UTF-16 units themselves visible to the test.
  EXPECT_EQ(Get("u.txt"), kUtf16Text);
  auto in = fs_->OpenTextFile(P("u.txt"), iomode::kForReading, false, kTrue);
  EXPECT_EQ(in->ReadLine(), kUtf8Text);
  EXPECT_TRUE(in->AtEndOfStream());
  in->Close();

  // Appending to it adds no second mark.
  auto more = fs_->OpenTextFile(P("u.txt"), iomode::kForAppending, false, kTrue);
  more->Write("x");
  more->Close();
  // Just the two bytes of "x" in UTF-16LE follow the earlier content. A second mark would sit in
  // the middle of the file and be read as a character.
  EXPECT_EQ(Get("u.txt"), kUtf16Text + std::string("x\0", 2));

  for (const std::int32_t format : {kUseDefault, kFalse}) {
    auto plain = fs_->OpenTextFile(P("a.txt"), iomode::kForWriting, true, format);
    plain->WriteLine("ascii");
    plain->Close();
    EXPECT_EQ(Get("a.txt"), "ascii\r\n") << format;
    EXPECT_EQ(fs_->OpenTextFile(P("a.txt"), iomode::kForReading, false, format)->ReadLine(),
              "ascii")
        << format;
  }
}

// A format that is none is refused before anything is made or emptied.
TEST_P(ComponentConformance, StreamABadFormatTouchesNothing) {
  Put("keep.txt", "kept");
  for (const std::int32_t format : {1, -3, 2}) {
    EXPECT_EQ(
        FailureOf([&] { fs_->OpenTextFile(P("new.txt"), iomode::kForWriting, true, format); }),
        kInvalidCall)
        << format;
    EXPECT_EQ(
        FailureOf([&] { fs_->OpenTextFile(P("keep.txt"), iomode::kForWriting, false, format); }),
        kInvalidCall)
        << format;
  }
  EXPECT_FALSE(Exists("new.txt"));
  EXPECT_EQ(Get("keep.txt"), "kept");
}

TEST_P(ComponentConformance, CreateTextFileMakesOrReplacesOnlyAsAsked) {
  auto made = fs_->CreateTextFile(P("c.txt"), false, false);
  made->Write("one");
  made->Close();
  EXPECT_EQ(Get("c.txt"), "one");

  // An existing file without overwrite: 58, and it stays as it was.
  EXPECT_EQ(FailureOf([&] { fs_->CreateTextFile(P("c.txt"), false, false); }), kFileAlreadyExists);
  EXPECT_EQ(Get("c.txt"), "one");
  MakeTestFolder("d");
  EXPECT_EQ(FailureOf([&] { fs_->CreateTextFile(P("d"), false, false); }), kFileAlreadyExists);
  EXPECT_EQ(FailureOf([&] { fs_->CreateTextFile(P("d"), true, false); }), kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { fs_->CreateTextFile(P("none/c.txt"), true, false); }), kPathNotFound);

  // With overwrite the file is emptied; unicode writes UTF-16LE with its mark.
  auto again = fs_->CreateTextFile(P("c.txt"), true, true);
  again->WriteLine(kUtf8Text);
  again->Close();
  EXPECT_EQ(Get("c.txt"), kUtf16Text);
  // The stream writes only.
  auto only = fs_->CreateTextFile(P("w.txt"));
  EXPECT_EQ(FailureOf([&] { only->ReadLine(); }), kBadFileMode);
  only->Close();
  EXPECT_EQ(Get("w.txt"), "");
}

TEST_P(ComponentConformance, GetStandardStreamTakesZeroToTwo) {
  for (const std::int32_t which : {-1, 3}) {
    EXPECT_EQ(FailureOf([&] { fs_->GetStandardStream(which); }), kInvalidCall) << which;
  }
  if (!traits_.standardStreams) {
    // Without standard streams, even a number in range is refused, with the same failure as one
    // out of range.
    EXPECT_EQ(FailureOf([&] { fs_->GetStandardStream(2); }), kInvalidCall);
    return;
  }
  // Number 0 is the input. The test tries a refused write on it and reads nothing, so it does not
  // wait for input.
  auto in = fs_->GetStandardStream(0);
  EXPECT_EQ(FailureOf([&] { in->Write("x"); }), kBadFileMode);
  in->Close();
  for (const std::int32_t which : {1, 2}) {
    auto out = fs_->GetStandardStream(which);
    EXPECT_EQ(FailureOf([&] { out->ReadLine(); }), kBadFileMode) << which;
    // An empty text goes through the write path without adding anything to the test program's own
    // output.
    out->Write("");
    out->Close();
  }
  // Closing the stream left the process's own open: a second one writes.
  auto err = fs_->GetStandardStream(2);
  err->Write("");
  err->Close();
}

}  // namespace zk_test
