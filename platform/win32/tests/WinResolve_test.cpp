// The resolver of Windows paths and its trust rule for links: the rule as a
// table over owners, and every operation that changes, creates, deletes,
// renames or copies something, and the log's append, through a link planted
// above the last component of its path (a Unix link under Wine, a junction
// on Windows), refused with 70 where the rule says so and followed where it
// is trusted. Wine makes no Windows links and gives every file the owner of
// the prefix, so the owners come from a double of the owner lookups that
// knows each entry by its identity.
#include "platform/host/win32/WinResolve.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/host/AppendToFile.h"
#include "platform/win32/tests/WinFixture.h"
#include "platform/win32/tests/WinLinks.h"

namespace {

namespace err = platform::err;
using platform::win32::LinkTrust;
using platform::win32::OwnerLookups;
using platform::win32::TrustLink;
using zk_test::FailureOf;
using zk_test::W;

constexpr wchar_t kCaller[] = L"S-1-5-21-10-20-30-1001";
constexpr wchar_t kOther[] = L"S-1-5-21-10-20-30-1002";
constexpr wchar_t kThird[] = L"S-1-5-21-10-20-30-1003";
constexpr wchar_t kSystem[] = L"S-1-5-18";
constexpr wchar_t kAdministrators[] = L"S-1-5-32-544";
constexpr wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The caller is kCaller, and with `elevated` its default owner of new
// objects is the Administrators group, as an elevated administrator's.
class Caller : public OwnerLookups {
 public:
  explicit Caller(bool elevated = false) : elevated_(elevated) {}
  std::wstring OwnerOf(HANDLE) override { return {}; }
  bool IsCallers(std::wstring_view sid) override {
    return sid == kCaller || (elevated_ && sid == kAdministrators);
  }

 private:
  bool elevated_;
};

TEST(WinTrustRule, FollowsTheCallersTheSystemsInItsFoldersAndTheFolderOwnersToTheirOwn) {
  const struct {
    const wchar_t* link;
    const wchar_t* holder;
    bool elevated;
    LinkTrust trust;
  } cases[] = {
      {kCaller, kOther, false, LinkTrust::kFollowed},  // the caller's own, anywhere
      {kCaller, kSystem, false, LinkTrust::kFollowed},
      {kAdministrators, kOther, true, LinkTrust::kFollowed},  // an elevated caller's own
      {kAdministrators, kOther, false, LinkTrust::kRefused},
      {kSystem, kSystem, false, LinkTrust::kFollowed},  // the system's in its folders
      {kAdministrators, kTrustedInstaller, false, LinkTrust::kFollowed},
      {kTrustedInstaller, kAdministrators, false, LinkTrust::kFollowed},
      {kSystem, kOther, false, LinkTrust::kRefused},  // the system's in a user's folder
      {kSystem, kCaller, false, LinkTrust::kRefused},
      {kOther, kOther, false, LinkTrust::kFollowedToHoldersOwn},  // the folder's owner's
      {kOther, kThird, false, LinkTrust::kRefused},               // planted in another's folder
      {kOther, kCaller, false, LinkTrust::kRefused},              // planted in the caller's folder
      {kOther, kSystem, false, LinkTrust::kRefused},              // planted in a system folder
      {L"", L"", false, LinkTrust::kRefused},                     // owners the system does not tell
      {L"", kOther, false, LinkTrust::kRefused},
  };
  for (const auto& c : cases) {
    Caller caller(c.elevated);
    EXPECT_EQ(TrustLink(c.link, c.holder, caller), c.trust)
        << "link " << zk_test::U(c.link) << " in a folder of " << zk_test::U(c.holder)
        << (c.elevated ? ", elevated" : "");
  }
}

// Owner lookups that know entries by their identity (volume and file
// index): what Own names belongs to the owner given, the rest to the
// caller. While installed, every resolution of the process uses them.
class OwnersByIdentity : public OwnerLookups {
 public:
  OwnersByIdentity() { platform::win32::UseOwnerLookups(this); }
  ~OwnersByIdentity() override { platform::win32::UseOwnerLookups(nullptr); }
  OwnersByIdentity(const OwnersByIdentity&) = delete;
  OwnersByIdentity& operator=(const OwnersByIdentity&) = delete;

  std::wstring OwnerOf(HANDLE h) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return {};
    const auto owner = owners_.find(Key(info));
    return owner == owners_.end() ? kCaller : owner->second;
  }
  bool IsCallers(std::wstring_view sid) override { return sid == kCaller; }

  // The entry `path` (with `itself` a link itself, not what it leads to)
  // belongs to `owner`.
  void Own(const std::string& path, const wchar_t* owner, bool itself = false) {
    HANDLE h = CreateFileW(
        (L"\\\\?\\" + W(path)).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    owners_[Key(info)] = owner;
  }

 private:
  using Identity = std::pair<DWORD, unsigned long long>;
  static Identity Key(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  std::map<Identity, std::wstring> owners_;
};

using Tree = std::map<std::string, std::string>;

// The scratch folder holds the victim "v" (mine.txt, sub\deep.txt), a tree
// "t" and a file "here.txt" of the caller's, and "door", a link to "v".
class WinResolve : public zk_test::WinLinks {
 protected:
  void SetUp() override {
    WinLinks::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeFolders({"v", "v\\sub", "t"}));
    Put("v\\mine.txt", "the victim's");
    Put("v\\sub\\deep.txt", "deep");
    Put("t\\top.txt", "top");
    Put("here.txt", "here");
    Plant("door", "v");
    victim_ = Files("v");
  }
  void TearDown() override {
    platform::win32::WalkEveryPathForTesting(false);
    WinLinks::TearDown();
  }

  // What a member does through the link: its name and its call.
  struct Member {
    const char* what;
    std::function<void()> run;
  };
  std::vector<Member> Members() {
    auto& fs = *fs_;
    return {
        {"DeleteFile", [&] { fs.DeleteFile(P("door\\mine.txt"), false); }},
        {"DeleteFile, a wildcard", [&] { fs.DeleteFile(P("door\\*.txt"), false); }},
        {"CopyFile from it", [&] { fs.CopyFile(P("door\\mine.txt"), P("copy.txt"), true); }},
        {"CopyFile into it", [&] { fs.CopyFile(P("here.txt"), P("door\\new.txt"), true); }},
        {"CopyFile, a wildcard from it", [&] { fs.CopyFile(P("door\\*.txt"), P("t"), true); }},
        {"MoveFile from it", [&] { fs.MoveFile(P("door\\mine.txt"), P("moved.txt")); }},
        {"MoveFile into it", [&] { fs.MoveFile(P("here.txt"), P("door\\here.txt")); }},
        {"CreateFolder", [&] { fs.CreateFolder(P("door\\made")); }},
        {"CreateTextFile", [&] { fs.CreateTextFile(P("door\\new.txt"), true, false); }},
        {"OpenTextFile for reading", [&] { fs.OpenTextFile(P("door\\mine.txt"), 1, false); }},
        {"OpenTextFile for writing", [&] { fs.OpenTextFile(P("door\\mine.txt"), 2, false); }},
        {"OpenTextFile for appending", [&] { fs.OpenTextFile(P("door\\mine.txt"), 8, false); }},
        {"OpenTextFile with create", [&] { fs.OpenTextFile(P("door\\new.txt"), 8, true); }},
        {"DeleteFolder", [&] { fs.DeleteFolder(P("door\\sub"), true); }},
        {"CopyFolder from it", [&] { fs.CopyFolder(P("door\\sub"), P("c"), true); }},
        {"CopyFolder into it", [&] { fs.CopyFolder(P("t"), P("door\\t"), true); }},
        {"MoveFolder from it", [&] { fs.MoveFolder(P("door\\sub"), P("m")); }},
        {"MoveFolder into it", [&] { fs.MoveFolder(P("t"), P("door\\t")); }},
        {"File.Attributes", [&] { fs.GetFile(P("door\\mine.txt"))->SetAttributes(1); }},
    };
  }

  Tree victim_;
};

// The link and what it leads to are another user's, in the caller's
// folder: no member goes through it, the fast way and the walk alike, and
// the victim stays as it was.
TEST_F(WinResolve, ALinkAnotherUserPlantedIsRefusedByEveryMember) {
  OwnersByIdentity owners;
  owners.Own(P("door"), kOther, true);
  owners.Own(P("v"), kOther);
  for (const bool walk : {false, true}) {
    platform::win32::WalkEveryPathForTesting(walk);
    for (const Member& m : Members()) {
      SCOPED_TRACE(std::string(m.what) + (walk ? ", walked" : ""));
      EXPECT_EQ(FailureOf(m.run), err::kPermissionDenied);
      EXPECT_EQ(Files("v"), victim_) << "nothing behind the link is touched";
      EXPECT_FALSE(Exists("copy.txt") || Exists("moved.txt") || Exists("c") || Exists("m"));
      EXPECT_TRUE(Exists("here.txt") && Exists("t\\top.txt"));
    }
    EXPECT_FALSE(platform::AppendToFile(P("door\\log.txt"), "entry\r\n"));
    EXPECT_EQ(Files("v"), victim_) << "the log is not written behind the link";
  }
}

// The caller's own link is followed by every member, the fast way and the
// walk alike.
TEST_F(WinResolve, TheCallersOwnLinkIsFollowed) {
  OwnersByIdentity owners;
  for (const bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "walked" : "the fast way");
    platform::win32::WalkEveryPathForTesting(walk);
    auto& fs = *fs_;
    EXPECT_EQ(FailureOf([&] { fs.CreateFolder(P("door\\made")); }), 0);
    EXPECT_TRUE(Exists("v\\made"));
    EXPECT_EQ(FailureOf([&] { fs.CopyFile(P("here.txt"), P("door\\new.txt"), true); }), 0);
    EXPECT_EQ(Get("v\\new.txt"), "here");
    std::string read;
    EXPECT_EQ(FailureOf([&] { read = fs.OpenTextFile(P("door\\new.txt"), 1, false)->ReadAll(); }),
              0);
    EXPECT_EQ(read, "here");
    EXPECT_EQ(FailureOf([&] { fs.MoveFile(P("door\\new.txt"), P("moved.txt")); }), 0);
    EXPECT_EQ(Get("moved.txt"), "here");
    EXPECT_EQ(FailureOf([&] { fs.CopyFolder(P("t"), P("door\\made\\t"), true); }), 0);
    EXPECT_EQ(Get("v\\made\\t\\top.txt"), "top");
    EXPECT_TRUE(platform::AppendToFile(P("door\\log.txt"), "entry\r\n"));
    EXPECT_EQ(Get("v\\log.txt"), "entry\r\n");
    EXPECT_EQ(FailureOf([&] { fs.DeleteFile(P("door\\log.txt"), false); }), 0);
    EXPECT_EQ(FailureOf([&] { fs.DeleteFolder(P("door\\made"), false); }), 0);
    EXPECT_EQ(FailureOf([&] { fs.DeleteFile(P("moved.txt"), false); }), 0);
    EXPECT_EQ(Files("v"), victim_);
  }
}

// A link of the owner of the folder that holds it is followed to that
// owner's folder only. (Under Wine a link's handle is what it leads to, so
// the two owners cannot differ there: the case needs a junction.)
TEST_F(WinResolve, TheFolderOwnersLinkIsFollowedToTheirOwnOnly) {
  if (wine_) GTEST_SKIP() << "Wine shows a link only as what it leads to";
  OwnersByIdentity owners;
  owners.Own(P(""), kOther);
  owners.Own(P("door"), kOther, true);
  owners.Own(P("v"), kThird);
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(P("door\\made")); }), err::kPermissionDenied);
  owners.Own(P("v"), kOther);
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(P("door\\made")); }), 0);
}

// A path of no links whose folders are longer than the system's paths of
// handles (Wine's GetFinalPathNameByHandleW answers within about 262
// characters): the resolver walks it, and every member works.
TEST_F(WinResolve, ALongPathWithoutLinksIsWalked) {
  std::string folder = "long";
  EXPECT_EQ(FailureOf([&] { fs_->CreateFolder(P(folder)); }), 0);
  while (folder.size() < 400) {
    folder += "\\level-of-a-long-path";
    ASSERT_EQ(FailureOf([&] { fs_->CreateFolder(P(folder)); }), 0) << folder.size();
  }
  const std::string file = P(folder + "\\f.txt");
  EXPECT_EQ(FailureOf([&] { fs_->CreateTextFile(file, false, false)->Write("long"); }), 0);
  EXPECT_EQ(FailureOf([&] { fs_->CopyFile(file, P(folder + "\\g.txt"), false); }), 0);
  EXPECT_TRUE(platform::AppendToFile(P(folder + "\\log.txt"), "entry\r\n"));
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFile(P(folder + "\\*.txt"), false); }), 0);
  EXPECT_EQ(FailureOf([&] { fs_->DeleteFolder(P("long"), false); }), 0);
  EXPECT_FALSE(Exists("long"));
}

}  // namespace
