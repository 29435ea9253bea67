#include "fsobj/internal/PathText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "fsobj/pFileSystemObject.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/host/EventPump.h"
#include "testsupport/RecordingFileSystem.h"

namespace {

using fsobj::detail::GetPathPart;
using fsobj::detail::GetTextBetween;
using platform::PathSyntax;
using zk_test::RecordingFileSystem;

// The search for the end marker starts one character past the end of the begin marker. In "a::b:"
// with begin "a" the colon at index 1 is skipped, the one at index 2 ends the piece, and the
// result is ":". An empty begin marker matches at the start of the text, and a marker that is not
// found gives "".
TEST(GetTextBetween, Table) {
  struct Case {
    const char* text;
    const char* begin;
    const char* end;
    const char* expected;
  } cases[] = {
      {R"(c:\temp\a\)", "", ":", "c"},
      {R"(c:\temp\a\)", R"(c:\)", R"(\)", "temp"},
      {R"(c:\temp\a\)", R"(c:\temp\)", R"(\)", "a"},
      {R"(c:\temp\a\)", R"(c:\temp\a\)", R"(\)", ""},
      {R"(D:\\x\y\)", R"(D:\)", R"(\)", R"(\x)"},
      {R"(x\y)", "", ":", ""},
      {"", "", ":", ""},
      // An end marker right after the begin marker is passed over.
      {"a::b:", "a", ":", ":"},
      {":", "", ":", ""},
      // The begin marker is the first occurrence, case-sensitively.
      {R"(C:\Temp\A\)", R"(c:\)", R"(\)", ""},
      {"xAyAz", "A", "A", "y"},
      {"ab", "ab", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetTextBetween(c.text, c.begin, c.end), c.expected)
        << c.text << " | " << c.begin << " | " << c.end;
}

// The drive part is the text before a colon, or the text up to and including a dollar sign. With
// both present the colon decides: "ab:cd$" gives "ab". A mark at the very first character gives
// "", and in POSIX syntax both marks are ordinary characters, so no path has a drive part.
TEST(GetPathPart, Table) {
  struct Case {
    PathSyntax syntax;
    const char* path;
    const char* expected;
  } cases[] = {
      {PathSyntax::Windows, R"(c:\temp\a\b\c)", "c"},
      {PathSyntax::Windows, R"(\\server\d$\data\new)", R"(\\server\d$)"},
      {PathSyntax::Windows, R"(x\y)", ""},
      {PathSyntax::Windows, R"(\x\y)", ""},
      {PathSyntax::Windows, "", ""},
      {PathSyntax::Windows, ":x", ""},
      {PathSyntax::Windows, "$x", ""},
      {PathSyntax::Windows, "ab:cd$", "ab"},
      {PathSyntax::Posix, "/tmp/a:b", ""},
      {PathSyntax::Posix, "c:/x", ""},
      {PathSyntax::Posix, "share$/x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPathPart(c.path, c.syntax), c.expected) << c.path;
}

// A facade over a recording component with the current directory fixed and
// the yields counted.
class ChainFixture : public ::testing::Test {
 protected:
  // A new fake and a new facade for each case keep Created() and LastErr() free of the case
  // before. An empty cwd makes reading the current directory fail. The yield counters are not
  // reset here.
  void Use(PathSyntax syntax, std::string cwd) {
    fake_ = std::make_shared<RecordingFileSystem>(syntax);
    facade_ = std::make_unique<pFileSystemObject>(fake_);
    cwd_ = std::move(cwd);
  }
  void SetUp() override {
    // The hook looks at cwd_ when it is called, so a test can still clear it after Use().
    previousCwd_ = platform::SetCurrentDirectoryHook([this] {
      if (cwd_.empty()) platform::Raise(platform::err::kPathNotFound);
      return cwd_;
    });
    // Each yield notes how many creation calls were made before it. The pump dereferences fake_,
    // so nothing may yield before the first Use().
    previousPump_ = platform::SetEventPump([this] {
      ++yields_;
      yieldedBeforeCall_.push_back(fake_->Created().size());
    });
  }
  void TearDown() override {
    // Both hooks hold this fixture's address and stay installed until replaced, so the previous
    // ones go back before the fixture is destroyed.
    platform::SetCurrentDirectoryHook(previousCwd_);
    platform::SetEventPump(previousPump_);
  }

  std::shared_ptr<RecordingFileSystem> fake_;
  std::unique_ptr<pFileSystemObject> facade_;
  std::string cwd_;
  int yields_ = 0;
  std::vector<size_t> yieldedBeforeCall_;
  platform::CurrentDirectoryHook previousCwd_;
  platform::EventPump previousPump_;
};

struct ChainCase {
  const char* path;
  // The expected creation calls from the outermost level inwards, each with its trailing
  // separator.
  std::vector<std::string> asked;
};

TEST_F(ChainFixture, WindowsWorkedExamples) {
  const ChainCase cases[] = {
      {R"(c:\temp\a\b\c)",
       {R"(c:\temp\)", R"(c:\temp\a\)", R"(c:\temp\a\b\)", R"(c:\temp\a\b\c\)"}},
      {R"(c:\temp\a\b\c\)",
       {R"(c:\temp\)", R"(c:\temp\a\)", R"(c:\temp\a\b\)", R"(c:\temp\a\b\c\)"}},
      {R"(\x\y)", {R"(D:\\x\)", R"(D:\\x\y\)"}},
      {R"(x\y)", {R"(D:\work\)", R"(D:\work\x\)", R"(D:\work\x\y\)"}},
      {R"(\\server\d$\data\new)", {R"(\\server\d$\data\)", R"(\\server\d$\data\new\)"}},
      {R"(D:\a\\b)", {R"(D:\a\)", R"(D:\a\\b\)"}},
      {"c:", {R"(c:\\)"}},
      {R"(c:temp\a)", {R"(c:\\)"}},
      {"", {R"(D:\work\)"}},
      {R"(C:\Temp\A)", {R"(C:\Temp\)", R"(C:\Temp\A\)"}},
      {R"(\\server\share\x)",
       {R"(D:\\\)", R"(D:\\\server\)", R"(D:\\\server\share\)", R"(D:\\\server\share\x\)"}},
  };
  for (const ChainCase& c : cases) {
    Use(PathSyntax::Windows, R"(D:\work)");
    // The fixture lives through the whole loop, so the counts of the previous path would otherwise
    // add up.
    yields_ = 0;
    yieldedBeforeCall_.clear();
    facade_->CreateFolder(c.path);
    EXPECT_EQ(fake_->Created(), c.asked) << c.path;
    EXPECT_EQ(yields_, static_cast<int>(c.asked.size())) << "one yield per level: " << c.path;
    // For three levels the noted sizes are 0, 1, 2. A yield after each call would give 1, 2, 3 and
    // still pass the count above.
    for (size_t i = 0; i < yieldedBeforeCall_.size(); ++i)
      EXPECT_EQ(yieldedBeforeCall_[i], i) << "the yield comes before each creation call";
  }
}

TEST_F(ChainFixture, PosixCounterparts) {
  // An absolute path is put behind the root "/", hence the double slash in "//tmp/". A colon does
  // not mark a drive, so "a:b/c" is relative and begins at /work/.
  const ChainCase cases[] = {
      {"/tmp/a", {"//tmp/", "//tmp/a/"}},
      {"/tmp/a/", {"//tmp/", "//tmp/a/"}},
      {"x/y", {"/work/", "/work/x/", "/work/x/y/"}},
      {"", {"/work/"}},
      {"/", {"//"}},
      {"a:b/c", {"/work/", "/work/a:b/", "/work/a:b/c/"}},
  };
  for (const ChainCase& c : cases) {
    Use(PathSyntax::Posix, "/work");
    facade_->CreateFolder(c.path);
    EXPECT_EQ(fake_->Created(), c.asked) << c.path;
  }
}

TEST_F(ChainFixture, LastErrTellsHowTheChainEnded) {
  // Completed: the folder for the caller's path is there afterwards.
  Use(PathSyntax::Windows, R"(D:\work)");
  fake_->AddFolder(R"(c:\temp\a)");
  // Each level is refused, yet the chain counts as completed, because the outcome rests on the
  // GetFolder call at the end.
  fake_->createFailure =
      platform::Failure(platform::err::kFileAlreadyExists);  // every level exists already
  std::shared_ptr<pFolder> done = facade_->CreateFolder(R"(c:\temp\a)");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->IsObjReady());
  EXPECT_EQ(facade_->LastErr(), "");
  EXPECT_EQ(fake_->calls.back(), (zk_test::Call{"GetFolder", {R"(c:\temp\a)"}}))
      << "the caller's path, not the completed one";

  // Not completed: a wrapper without an object.
  std::shared_ptr<pFolder> missing = facade_->CreateFolder(R"(q:\x)");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->IsObjReady());
  EXPECT_EQ(facade_->LastErr(), "pFileSystemObject.CreateFolder[FS.GetFolder]Path not found");

  // Preparation failed: no wrapper, the failure under the mGEMkDir step.
  cwd_.clear();
  // Forgets the calls of the two chains before, so that the emptiness check below speaks for the
  // failed preparation alone.
  fake_->calls.clear();
  std::shared_ptr<pFolder> none = facade_->CreateFolder(R"(x\y)");
  EXPECT_FALSE(none);
  EXPECT_EQ(facade_->LastErr(), R"(pFileSystemObject.CreateFolder[mGEMkDir(x\y)]Path not found)");
  EXPECT_TRUE(fake_->calls.empty()) << "nothing is asked for when the path cannot be completed";
  // A path with a drive needs no current directory.
  facade_->CreateFolder(R"(c:\temp\a)");
  // The current directory is still unreadable here, and the success replaces the failure text left
  // by the call before.
  EXPECT_EQ(facade_->LastErr(), "");
}

TEST_F(ChainFixture, PosixAbsolutePathsDoNotNeedTheCurrentDirectory) {
  Use(PathSyntax::Posix, "");  // reading the current directory fails
  fake_->AddFolder("/tmp/x");
  facade_->CreateFolder("/tmp/x");
  EXPECT_EQ(fake_->Created(), (std::vector<std::string>{"//tmp/", "//tmp/x/"}));
  EXPECT_EQ(facade_->LastErr(), "");
  // A relative path reaches the failing hook, and the text names the preparation step with the
  // caller's path.
  facade_->CreateFolder("rel");
  EXPECT_EQ(facade_->LastErr(), "pFileSystemObject.CreateFolder[mGEMkDir(rel)]Path not found");
}

TEST_F(ChainFixture, ComponentFailuresDuringTheWalkAreIgnored) {
  Use(PathSyntax::Windows, R"(D:\work)");
  // Applies to every member of the fake, so GetFolder fails too. It is that last failure, not
  // those of the levels, which LastErr shows.
  fake_->raise = [] { platform::Raise(platform::err::kPermissionDenied); };
  std::shared_ptr<pFolder> f = facade_->CreateFolder(R"(c:\a\b)");
  EXPECT_EQ(fake_->Created(), (std::vector<std::string>{R"(c:\a\)", R"(c:\a\b\)"}));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->IsObjReady());
  EXPECT_EQ(facade_->LastErr(), "pFileSystemObject.CreateFolder[FS.GetFolder]Permission denied");
}

// Whatever a component's CreateFolder throws, the walk asks for the next
// level: the interface's CreateFolderLevel turns every exception into its
// number.
TEST_F(ChainFixture, ExceptionsOfEveryKindDuringTheWalkAreIgnored) {
  struct Case {
    const char* what;
    std::function<void()> raise;
  } cases[] = {
      {"a failure", [] { platform::Raise(platform::err::kFileAlreadyExists); }},
      {"a standard exception", [] { throw std::runtime_error("boom"); }},
      {"an allocation", [] { throw std::bad_alloc(); }},
      {"anything else", [] { throw 42; }},
  };
  for (const Case& c : cases) {
    Use(PathSyntax::Posix, "/work");
    fake_->AddFolder("/a/b");
    // The fake records a call before it runs raise, so calls.back() is the call in progress. The
    // test on the member lets the final GetFolder succeed.
    fake_->raise = [&] {
      if (fake_->calls.back().member == "CreateFolder") c.raise();
    };
    std::shared_ptr<pFolder> f = facade_->CreateFolder("/a/b");
    EXPECT_EQ(fake_->Created(), (std::vector<std::string>{"//a/", "//a/b/"})) << c.what;
    ASSERT_TRUE(f) << c.what;
    EXPECT_TRUE(f->IsObjReady()) << c.what;
    EXPECT_EQ(facade_->LastErr(), "") << c.what;
  }
}

// The interface's own CreateFolderLevel, for a component that only has
// CreateFolder: one CreateFolder call with the same path, its failure as the
// number platform::CurrentFailure() gives it.
TEST(CreateFolderLevelOfTheInterface, CallsCreateFolderOnceAndReportsItsFailure) {
  // A Failure keeps its own number, std::bad_alloc becomes 7, and both the standard exception and
  // the thrown int become 51. An unset raise lets the call succeed with 0.
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::int32_t number;
  } cases[] = {
      {"success", nullptr, 0},
      {"a failure", [] { platform::Raise(platform::err::kPathNotFound); }, 76},
      {"a standard exception", [] { throw std::runtime_error("boom"); }, 51},
      {"an allocation", [] { throw std::bad_alloc(); }, 7},
      {"anything else", [] { throw 42; }, 51},
  };
  for (const Case& c : cases) {
    RecordingFileSystem fake(PathSyntax::Posix);
    fake.raise = c.raise;
    platform::FileSystem& component = fake;
    EXPECT_EQ(component.CreateFolderLevel("/x/y/"), c.number) << c.what;
    EXPECT_EQ(fake.calls, (std::vector<zk_test::Call>{{"CreateFolder", {"/x/y/"}}})) << c.what;
  }
  RecordingFileSystem refusing(PathSyntax::Posix);
  // The fake's other way to refuse: a stored failure instead of a throwing raise. It has to come
  // out as its number, 58, as well.
  refusing.createFailure = platform::Failure(platform::err::kFileAlreadyExists);
  EXPECT_EQ(static_cast<platform::FileSystem&>(refusing).CreateFolderLevel("/x/"), 58);
}

}  // namespace
