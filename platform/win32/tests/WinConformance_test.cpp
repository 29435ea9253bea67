// The Windows component against the conformance suite, in a fresh folder on
// drive C: of each test (under Wine, drive C: of the build's own prefix);
// once more with every path walked by the resolver.
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinResolve.h"
#include "platform/registry/ObjectFactory.h"
#include "platform/win32/tests/WinFixture.h"
#include "testsupport/Conformance.h"

namespace zk_test {
namespace {

// The system's own form of a scratch path, long paths included.
std::wstring Api(const std::string& path) { return L"\\\\?\\" + W(path); }

class DriveCScratch : public Scratch {
 public:
  DriveCScratch() : root_(MakeScratchFolder("zk-conform")) {}
  ~DriveCScratch() override {
    if (!root_.empty()) RemoveTree(W(root_));
  }
  DriveCScratch(const DriveCScratch&) = delete;
  DriveCScratch& operator=(const DriveCScratch&) = delete;

  std::string Root() const override { return root_; }
  void SetReadOnly(const std::string& path, bool readOnly) override {
    const std::wstring api = Api(path);
    const DWORD a = GetFileAttributesW(api.c_str());
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES) << path;
    const DWORD want = readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesW(api.c_str(), want)) << path << ": error " << GetLastError();
  }
  void SetSize(const std::string& path, std::int64_t bytes) override {
    HANDLE h = CreateFileW(Api(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    LARGE_INTEGER at;
    at.QuadPart = bytes;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    const DWORD error = GetLastError();
    CloseHandle(h);
    ASSERT_TRUE(ok) << path << ": error " << error;
  }
  std::string DevicePath() const override { return "\\\\.\\NUL"; }
  void MakeLink(const std::string& link, const std::string& target, bool folder) override {
    const DWORD flags =
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    ASSERT_TRUE(CreateSymbolicLinkW(Api(link).c_str(), W(target).c_str(), flags))
        << link << ": error " << GetLastError();
  }

 private:
  std::string root_;
};

// The same scratch folder, with every path of the test walked one component
// at a time by the resolver rather than opened the fast way.
class WalkedScratch final : public DriveCScratch {
 public:
  WalkedScratch() { platform::win32::WalkEveryPathForTesting(true); }
  ~WalkedScratch() override { platform::win32::WalkEveryPathForTesting(false); }
  WalkedScratch(const WalkedScratch&) = delete;
  WalkedScratch& operator=(const WalkedScratch&) = delete;
};

// Whether the system makes symbolic links for this user: Windows does
// (unprivileged in developer mode, or with the privilege); Wine answers
// CreateSymbolicLinkW with success and makes nothing.
bool SystemMakesLinks() {
  const std::string root = MakeScratchFolder("zk-links");
  const std::wstring link = Api(root + "\\probe");
  const bool made = CreateSymbolicLinkW(link.c_str(), W(root).c_str(),
                                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                                            SYMBOLIC_LINK_FLAG_DIRECTORY) &&
                    GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
  RemoveTree(W(root));
  return made;
}

Setup Win32(bool walked = false) {
  Traits traits;
  traits.links = SystemMakesLinks();
  traits.caseSensitive = false;
  traits.starDotStarMatchesAll = true;
  traits.leadingDotHidden = false;
  traits.namesAreBytes = false;
  traits.questionMarksPerAstralCharacter = 2;
  traits.dosQuestionMarks = true;
  traits.windowsNames = true;
  traits.systemFolders = true;
  traits.driveLetters = true;
  traits.trees = true;
  return {walked ? "Win32Walked" : "Win32",
          [] { return platform::CreateObject(platform::kFileSystemObjectName); },
          [walked](const platform::Ref<platform::FileSystem>&) -> std::unique_ptr<Scratch> {
            if (walked) return std::make_unique<WalkedScratch>();
            return std::make_unique<DriveCScratch>();
          },
          traits};
}

INSTANTIATE_TEST_SUITE_P(Win32, ComponentConformance, ::testing::Values(Win32(), Win32(true)),
                         SetupName);
INSTANTIATE_TEST_SUITE_P(Win32, TreeConformance,
                         ::testing::Values(WithTreeWorkers(Win32(), 1),
                                           WithTreeWorkers(Win32(), 4)),
                         SetupName);

}  // namespace
}  // namespace zk_test
