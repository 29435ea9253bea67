// Making the component by its registered name.
#include <gtest/gtest.h>

#include "platform/ObjectFactory.h"
#include "platform/tests/NativeFixture.h"

namespace {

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

}  // namespace
