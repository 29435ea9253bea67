// Making the component by its registered name.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/posix/tests/NativeFixture.h"
#include "platform/registry/ObjectFactory.h"
#include "testsupport/MemoryFileSystem.h"

namespace {

// Puts a class of the test under the host's name (an empty one removes the
// host's class) and puts back what was there when it goes.
class HostNameTakenOver {
 public:
  explicit HostNameTakenOver(platform::FileSystemFactory factory)
      : saved_(platform::RegisterClass(platform::kFileSystemObjectName, std::move(factory))) {}
  ~HostNameTakenOver() { platform::RegisterClass(platform::kFileSystemObjectName, saved_); }
  HostNameTakenOver(const HostNameTakenOver&) = delete;
  HostNameTakenOver& operator=(const HostNameTakenOver&) = delete;

  // What was registered under the name before.
  const platform::FileSystemFactory& saved() const { return saved_; }

 private:
  platform::FileSystemFactory saved_;
};

bool IsNativeComponent(const platform::Ref<platform::FileSystem>& fs) {
  return fs && fs->Syntax() == platform::PathSyntax::Posix && fs->FolderExists("/") &&
         !std::dynamic_pointer_cast<zk_test::MemoryFileSystem>(fs);
}

TEST(Factory, TheRegisteredNameMakesTheNativeComponent) {
  auto fs = platform::CreateObject("Scripting.FileSystemObject");
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->Syntax(), platform::PathSyntax::Posix);
  EXPECT_TRUE(fs->FolderExists("/"));
  EXPECT_NE(platform::CreateObject("Scripting.FileSystemObject"), fs) << "a new one each time";
}

TEST(Factory, AnUnknownNameCannotBeMade) {
  for (const char* name : {"", "Scripting.FileSystemObjects", "scripting.filesystemobject"}) {
    EXPECT_EQ(zk_test::FailureOf([&] { platform::CreateObject(name); }),
              platform::err::kCantCreateObject)
        << name;
  }
}

// The host's component is in the registry before anything is made, so the
// first call, whichever it is, finds it: a class registered under its name
// replaces it (and hands back the host's maker), and a removal stays.
TEST(Factory, TheHostsClassCanBeReplacedBeforeAnythingIsMade) {
  auto mine = std::make_shared<zk_test::MemoryFileSystem>();
  {
    HostNameTakenOver takenOver([mine] { return mine; });
    ASSERT_TRUE(takenOver.saved()) << "the host's class was not registered yet";
    EXPECT_TRUE(IsNativeComponent(takenOver.saved()()));
    EXPECT_EQ(platform::CreateObject(platform::kFileSystemObjectName), mine);
    EXPECT_EQ(platform::CreateObject(platform::kFileSystemObjectName), mine)
        << "the host's component came back";
  }
  EXPECT_TRUE(IsNativeComponent(platform::CreateObject(platform::kFileSystemObjectName)));
}

TEST(Factory, ARemovedHostClassStaysRemoved) {
  {
    HostNameTakenOver removed{platform::FileSystemFactory{}};
    ASSERT_TRUE(removed.saved());
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(zk_test::FailureOf([] { platform::CreateObject(platform::kFileSystemObjectName); }),
                platform::err::kCantCreateObject)
          << "attempt " << attempt;
    }
    EXPECT_FALSE(platform::RegisterClass(platform::kFileSystemObjectName, {}))
        << "the host's class was entered again";
  }
  EXPECT_TRUE(IsNativeComponent(platform::CreateObject(platform::kFileSystemObjectName)));
}

}  // namespace
