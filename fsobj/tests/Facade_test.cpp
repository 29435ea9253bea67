#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "fsobj/pFileSystemObject.h"
#include "platform/host/AppInfo.h"
#include "testsupport/RecordingFileSystem.h"

namespace {

using zk_test::Call;
using zk_test::RecordingFileSystem;

class FacadeFixture : public ::testing::Test {
 protected:
  // Declared before fs_ because members are initialised in this order and fs_ is built from it.
  // Sharing the pointer lets a test change the component after the facade is made.
  std::shared_ptr<RecordingFileSystem> fake_ = std::make_shared<RecordingFileSystem>();
  pFileSystemObject fs_{fake_};
};

TEST_F(FacadeFixture, ArgumentsAndDefaultsReachTheComponent) {
  fake_->AddFile("g");
  // Calls that leave out an optional argument bring the defaults to light: CopyFile overwrites,
  // DeleteFile does not force and OpenTextFile does not create. The calls that pass the opposite
  // value show that the argument is not fixed.
  fs_.CopyFile("a", "b");
  fs_.CopyFile("a", "b", false);
  fs_.DeleteFile("c");
  fs_.DeleteFile("c", true);
  fs_.MoveFile("d", "e");
  fs_.OpenTextFile("f", 8);
  fs_.OpenTextFile("f", 2, true);
  EXPECT_TRUE(fs_.FileExists("g"));
  EXPECT_FALSE(fs_.FolderExists("h"));
  const std::vector<Call> expected = {
      {"CopyFile", {"a", "b", "True"}},
      {"CopyFile", {"a", "b", "False"}},
      {"DeleteFile", {"c", "False"}},
      {"DeleteFile", {"c", "True"}},
      {"MoveFile", {"d", "e"}},
      {"OpenTextFile", {"f", "8", "False"}},
      {"OpenTextFile", {"f", "2", "True"}},
      {"FileExists", {"g"}},
      {"FolderExists", {"h"}},
  };
  // Comparing the whole list checks the order too, and that the facade makes no further calls; a
  // FileExists asked before CopyFile would fail here.
  EXPECT_EQ(fake_->calls, expected);
  EXPECT_EQ(fs_.LastErr(), "");
}

TEST_F(FacadeFixture, TreeArgumentsAndDefaultsReachTheComponent) {
  fs_.DeleteFolder("a");
  fs_.DeleteFolder("a", true);
  fs_.CopyFolder("b", "c");
  fs_.CopyFolder("b", "c", false);
  fs_.MoveFolder("d", "e");
  const std::vector<Call> expected = {
      {"DeleteFolder", {"a", "False"}},   {"DeleteFolder", {"a", "True"}},
      {"CopyFolder", {"b", "c", "True"}}, {"CopyFolder", {"b", "c", "False"}},
      {"MoveFolder", {"d", "e"}},
  };
  EXPECT_EQ(fake_->calls, expected);
  EXPECT_EQ(fs_.LastErr(), "");
}

// Each operation of the facade, run for its LastErr and its neutral result.
struct Operation {
  // The member's name as LastErr shows it after the dot.
  const char* sub;
  const char* step;  // the step in force when the component fails
  // Runs the operation and tells whether its result was the neutral one: false, an empty text, a
  // null reference or a wrapper without an object.
  std::function<bool(pFileSystemObject&)> runReturnsNeutral;
};

// Operations without a result use the comma operator to run the call and then yield true, so for
// them LastErr is the only thing really tested.
const Operation kOperations[] = {
    {"FileExists", "", [](pFileSystemObject& f) { return !f.FileExists("p"); }},
    {"FolderExists", "", [](pFileSystemObject& f) { return !f.FolderExists("p"); }},
    {"CopyFile", "", [](pFileSystemObject& f) { return f.CopyFile("p", "q"), true; }},
    {"MoveFile", "", [](pFileSystemObject& f) { return f.MoveFile("p", "q"), true; }},
    {"DeleteFile", "", [](pFileSystemObject& f) { return f.DeleteFile("p"), true; }},
    {"DeleteFolder", "", [](pFileSystemObject& f) { return f.DeleteFolder("p"), true; }},
    {"CopyFolder", "", [](pFileSystemObject& f) { return f.CopyFolder("p", "q"), true; }},
    {"MoveFolder", "", [](pFileSystemObject& f) { return f.MoveFolder("p", "q"), true; }},
    {"GetFile", "FS.GetFile",
     [](pFileSystemObject& f) {
       // Both halves matter: the wrapper must be there, so that the caller can ask it, and it must
       // hold no object.
       auto w = f.GetFile("p");
       return w && !w->IsObjReady();
     }},
    {"GetFolder", "FS.GetFolder",
     [](pFileSystemObject& f) {
       auto w = f.GetFolder("p");
       return w && !w->IsObjReady();
     }},
    {"OpenTextFile", "FS.OpenTextFile",
     [](pFileSystemObject& f) {
       // The stream wrapper's own LastErr must be empty as well, since the failure is recorded in
       // the facade.
       auto w = f.OpenTextFile("p", 1, true);
       return w && !w->IsObjReady() && w->LastErr().empty();
     }},
    {"CreateFolder", "FS.GetFolder",
     [](pFileSystemObject& f) {
       // The step expected for this entry is FS.GetFolder, so a failure of CreateFolder is
       // reported under the fetching of the folder.
       auto w = f.CreateFolder(R"(c:\p)");
       return w && !w->IsObjReady();
     }},
    {"DriveExists", "", [](pFileSystemObject& f) { return !f.DriveExists("C"); }},
    {"GetDrive", "FS.GetDrive",
     [](pFileSystemObject& f) {
       auto w = f.GetDrive("C");
       return w && !w->IsObjReady();
     }},
    {"Drives", "", [](pFileSystemObject& f) { return f.Drives() == nullptr; }},
    {"BuildPath", "", [](pFileSystemObject& f) { return f.BuildPath("p", "q").empty(); }},
    {"GetAbsolutePathName", "",
     [](pFileSystemObject& f) { return f.GetAbsolutePathName("p").empty(); }},
    {"GetBaseName", "", [](pFileSystemObject& f) { return f.GetBaseName("p").empty(); }},
    {"GetExtensionName", "",
     [](pFileSystemObject& f) { return f.GetExtensionName("p.q").empty(); }},
    {"GetFileName", "", [](pFileSystemObject& f) { return f.GetFileName("p").empty(); }},
    {"GetParentFolderName", "",
     [](pFileSystemObject& f) { return f.GetParentFolderName(R"(c:\p\q)").empty(); }},
    {"GetDriveName", "", [](pFileSystemObject& f) { return f.GetDriveName(R"(c:\p)").empty(); }},
    {"GetTempName", "", [](pFileSystemObject& f) { return f.GetTempName().empty(); }},
    {"GetSpecialFolder", "FS.GetSpecialFolder",
     [](pFileSystemObject& f) {
       auto w = f.GetSpecialFolder(2);
       return w && !w->IsObjReady();
     }},
    {"GetFileVersion", "", [](pFileSystemObject& f) { return f.GetFileVersion("p").empty(); }},
};

// Runs each operation against each kind of thrown object. Failure 53 gets the standard text for
// its number, while Failure -1 keeps the text it was given. A bad_alloc becomes "Out of memory",
// another std::exception gives its what(), and a thrown int, which carries no text, gives "Unknown
// exception".
TEST_F(FacadeFixture, EveryOperationTurnsAFailureIntoLastErrAndTheNeutralResult) {
  struct Thrown {
    const char* name;
    std::function<void()> raise;
    const char* description;
  } thrown[] = {
      {"failure", [] { throw platform::Failure(53); }, "File not found"},
      {"own description", [] { throw platform::Failure(-1, "Bespoke"); }, "Bespoke"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, "Out of memory"},
      {"std::exception", [] { throw std::runtime_error("broken"); }, "broken"},
      {"anything", [] { throw 42; }, "Unknown exception"},
  };
  for (const Thrown& t : thrown) {
    for (const Operation& op : kOperations) {
      // A new component and facade for each pair keep one operation's text from passing for that
      // of the next.
      auto failing = std::make_shared<RecordingFileSystem>();
      failing->raise = t.raise;
      pFileSystemObject fs(failing);
      // Starts as false, so only a result the operation really returned can satisfy the check.
      bool neutral = false;
      ASSERT_NO_THROW(neutral = op.runReturnsNeutral(fs)) << op.sub << " / " << t.name;
      EXPECT_TRUE(neutral) << op.sub << " / " << t.name;
      EXPECT_EQ(fs.LastErr(),
                std::string("pFileSystemObject.") + op.sub + "[" + op.step + "]" + t.description)
          << t.name;
      // A success afterwards clears the failure's text.
      failing->raise = nullptr;
      // The answer does not matter; the call only has to complete.
      fs.FileExists("p");
      EXPECT_EQ(fs.LastErr(), "") << op.sub;
    }
  }
}

}  // namespace

namespace {

TEST_F(FacadeFixture, DrivesReachTheComponent) {
  const auto c = fake_->AddDrive("C:");
  EXPECT_TRUE(fs_.DriveExists("C:"));
  // Asking whether a drive exists is a question, so "Q:" gives false without a text. GetDrive for
  // the same name below is a failure.
  EXPECT_FALSE(fs_.DriveExists("Q:"));
  EXPECT_EQ(fs_.LastErr(), "") << "a drive that is not there is no failure";
  const std::shared_ptr<pDrive> drive = fs_.GetDrive("C:");
  ASSERT_TRUE(drive && drive->IsObjReady());
  // The wrapper holds the very object the component made, not a copy.
  EXPECT_EQ(drive->Obj, c);
  const platform::Ref<platform::DriveCollection> drives = fs_.Drives();
  ASSERT_TRUE(drives);
  EXPECT_EQ(drives->Count(), 1);
  EXPECT_EQ(fs_.LastErr(), "");
  const std::shared_ptr<pDrive> missing = fs_.GetDrive("Q:");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->IsObjReady());
  EXPECT_EQ(fs_.LastErr(), "pFileSystemObject.GetDrive[FS.GetDrive]Device unavailable");
  const std::vector<Call> expected = {
      {"DriveExists", {"C:"}}, {"DriveExists", {"Q:"}}, {"GetDrive", {"C:"}},
      {"Drives", {}},          {"GetDrive", {"Q:"}},
  };
  EXPECT_EQ(fake_->calls, expected);
}

TEST_F(FacadeFixture, LifecycleOfTheLogAndTheComponent) {
  EXPECT_TRUE(fs_.IsObjReady());
  EXPECT_EQ(fs_.LastErr(), "");
  EXPECT_EQ(fs_.LogDir(), platform::AppPath()) << "construction initialises with defaults";

  // Stays set to the end of the test, so a later call that reached the component would fail.
  fake_->raise = [] { platform::Raise(platform::err::kPermissionDenied); };
  fs_.DeleteFile("x");
  EXPECT_EQ(fs_.LastErr(), "pFileSystemObject.DeleteFile[]Permission denied");
  // Reads of the facade leave the text alone.
  fs_.LogDir();
  fs_.IsObjReady();
  fs_.GetFuncDemo("A", "");
  fs_.GetSubDemo("A", "");
  EXPECT_EQ(fs_.LastErr(), "pFileSystemObject.DeleteFile[]Permission denied");

  fs_.InitLog("/var/log/zk", "T");
  EXPECT_EQ(fs_.LastErr(), "") << "a new log starts empty";
  EXPECT_EQ(fs_.LogDir(), "/var/log/zk");
  // The one call is the DeleteFile above, which was recorded although it failed. The reads after
  // it added none either.
  EXPECT_TRUE(fake_->calls.size() == 1) << "InitLog calls nothing on the component";
}

TEST_F(FacadeFixture, TemplatesAreTheLogsOwn) {
  // A log made on its own gives the same templates, so they do not depend on the facade's state.
  KolLog log;
  EXPECT_EQ(fs_.GetFuncDemo("F", "a As Long"), log.GetFuncDemo("F", "a As Long"));
  EXPECT_EQ(fs_.GetSubDemo("S", "b"), log.GetSubDemo("S", "b"));
}

// The failure has to leave by exception, because without a finished facade there is no LastErr to
// read.
TEST(FacadeConstruction, AnEmptyComponentFails) {
  try {
    // The braces matter: with parentheses this line would declare a function and construct
    // nothing.
    pFileSystemObject fs{platform::Ref<platform::FileSystem>()};
    FAIL() << "constructed without a component";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.Number(), platform::err::kObjectNotSet);
  }
}

TEST_F(FacadeFixture, WrappersComeBackFilledOnSuccess) {
  fake_->AddFolder("dir");
  fake_->AddFile("a/b.txt");
  // Kept for the last step, where a success has to clear the text of the failed GetFolder.
  fake_->AddFile("again");
  auto file = fs_.GetFile("a/b.txt");
  ASSERT_TRUE(file && file->IsObjReady());
  EXPECT_EQ(file->Path(), "a/b.txt");
  auto folder = fs_.GetFolder("dir");
  ASSERT_TRUE(folder && folder->IsObjReady());
  EXPECT_EQ(fs_.LastErr(), "");
  auto missing = fs_.GetFolder("nowhere");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->IsObjReady());
  EXPECT_EQ(fs_.LastErr(), "pFileSystemObject.GetFolder[FS.GetFolder]Path not found");
  // The wrapper is dropped; only the effect on LastErr counts.
  fs_.GetFile("again");
  EXPECT_EQ(fs_.LastErr(), "");
}

TEST_F(FacadeFixture, PathTextsSpecialFoldersAndVersionsComeFromTheComponent) {
  fake_->AddFile(R"(c:\app.exe)");
  fake_->versions[R"(c:\app.exe)"] = "1.2.3.4";
  fake_->AddFolder(R"(c:\tmp)");
  fake_->specialFolders[2] = R"(c:\tmp)";
  // None of the paths under c:\a is added to the component, yet these calls succeed: they work on
  // the text of a path and not on files.
  EXPECT_EQ(fs_.BuildPath(R"(c:\a)", "b"), R"(c:\a\b)");
  // x and .. cancel out, and the remaining y is placed below D:\work, the folder the recording
  // component starts relative paths from.
  EXPECT_EQ(fs_.GetAbsolutePathName(R"(x\..\y)"), R"(D:\work\y)");
  EXPECT_EQ(fs_.GetBaseName(R"(c:\a\b.txt)"), "b");
  EXPECT_EQ(fs_.GetExtensionName(R"(c:\a\b.txt)"), "txt");
  EXPECT_EQ(fs_.GetFileName(R"(c:\a\b.txt)"), "b.txt");
  EXPECT_EQ(fs_.GetParentFolderName(R"(c:\a\b.txt)"), R"(c:\a)");
  // For a network path the server and share together count as the drive.
  EXPECT_EQ(fs_.GetDriveName(R"(\\srv\share\a)"), R"(\\srv\share)");
  // Only the first three characters are checked; the rest of the name is left open.
  EXPECT_EQ(fs_.GetTempName().substr(0, 3), "rad");
  auto temp = fs_.GetSpecialFolder(2);
  ASSERT_TRUE(temp && temp->IsObjReady());
  EXPECT_EQ(temp->Path(), R"(c:\tmp)");
  EXPECT_EQ(fs_.GetFileVersion(R"(c:\app.exe)"), "1.2.3.4");
  EXPECT_EQ(fs_.LastErr(), "");
  const std::vector<Call> expected = {
      {"BuildPath", {R"(c:\a)", "b"}},
      {"GetAbsolutePathName", {R"(x\..\y)"}},
      {"GetBaseName", {R"(c:\a\b.txt)"}},
      {"GetExtensionName", {R"(c:\a\b.txt)"}},
      {"GetFileName", {R"(c:\a\b.txt)"}},
      {"GetParentFolderName", {R"(c:\a\b.txt)"}},
      {"GetDriveName", {R"(\\srv\share\a)"}},
      {"GetTempName", {}},
      {"GetSpecialFolder", {"2"}},
      {"GetFileVersion", {R"(c:\app.exe)"}},
  };
  // Compared before the failing calls below, which would add to the list.
  EXPECT_EQ(fake_->calls, expected);

  // A folder the component has none of, and a file it does not find.
  auto windows = fs_.GetSpecialFolder(0);
  // Only number 2 was given a folder, so 0 fails and leaves the wrapper empty.
  ASSERT_TRUE(windows);
  EXPECT_FALSE(windows->IsObjReady());
  EXPECT_EQ(fs_.LastErr(),
            "pFileSystemObject.GetSpecialFolder[FS.GetSpecialFolder]"
            "Invalid procedure call or argument");
  // The empty text is the neutral result; LastErr tells why there is no version.
  EXPECT_EQ(fs_.GetFileVersion(R"(c:\none.exe)"), "");
  EXPECT_EQ(fs_.LastErr(), "pFileSystemObject.GetFileVersion[]File not found");
}

}  // namespace
