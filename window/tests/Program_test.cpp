// Load, the help items, and the edge of every command.
#include <gtest/gtest.h>

#include "platform/registry/ObjectFactory.h"
#include "window/Texts.h"
#include "window/tests/Scripted.h"

namespace {

using zelkarin::Item;
using zk_test::MsgBoxCall;
using zk_test::Reply;

class Program : public zk_test::CommandTest {};

TEST_F(Program, LoadPointsTheLogOfTheOneFacadeAtTheProgramsFolder) {
  ASSERT_NE(modZelkarin::goFS, nullptr);
  EXPECT_EQ(modZelkarin::goFS->LogDir(), platform::AppPath());
  EXPECT_EQ(modZelkarin::goFS->LastErr(), "");
  EXPECT_EQ(window.caption, "Zelkarin");
}

// The caption is the product name followed directly by the file
// description.
TEST(Load, TheCaptionIsTheProductNameAndTheFileDescription) {
  struct Case {
    zelkarin::VersionInfo version;
    const char* caption;
  };
  const Case cases[] = {
      {{"Zelkarin", ""}, "Zelkarin"},
      {{"Zelkarin", "Demo"}, "ZelkarinDemo"},
      {{"Zelkarin", " 演示"}, "Zelkarin 演示"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    zk_test::ScriptedWindow window;
    window.caption = "before";
    ASSERT_TRUE(zelkarin::FormLoad(window, modZelkarin::goFS, c.version));
    EXPECT_EQ(window.caption, c.caption);
    EXPECT_TRUE(window.messages.empty());
    modZelkarin::goFS.reset();
  }
}

// Replaces the host's component by one that cannot be made.
class MissingComponent {
 public:
  MissingComponent()
      : saved_(platform::RegisterClass(platform::kFileSystemObjectName,
                                       []() -> platform::Ref<platform::FileSystem> {
                                         platform::Raise(platform::err::kCantCreateObject);
                                       })) {}
  ~MissingComponent() { platform::RegisterClass(platform::kFileSystemObjectName, saved_); }

 private:
  platform::FileSystemFactory saved_;
};

TEST(Load, AComponentThatCannotBeMadeIsToldAndLeavesGoFSEmpty) {
  MissingComponent missing;
  zk_test::ScriptedWindow window;
  EXPECT_FALSE(zelkarin::FormLoad(window, modZelkarin::goFS, {"Zelkarin", ""}));
  EXPECT_EQ(modZelkarin::goFS, nullptr);
  EXPECT_EQ(window.messages,
            (std::vector<MsgBoxCall>{{"Error 429: Can't create object", "Zelkarin"}}));
  EXPECT_EQ(window.caption, "Zelkarin") << "the caption is not set";
  EXPECT_EQ(zelkarin::kLoadFailedStatus, 1);
}

// A command run without a facade (Load failed) tells it and goes on.
TEST(Load, ACommandWithoutAFacadeTellsItIsNotSet) {
  zk_test::ScriptedWindow window;
  window.otherwise = Reply::Cancelled();
  zelkarin::FileExists(window, modZelkarin::goFS);
  EXPECT_EQ(window.messages,
            (std::vector<MsgBoxCall>{{"Error 91: Object variable not set", "FileExists"}}));
}

// --- Help -----------------------------------------------------------------

TEST_F(Program, EachHelpItemStartsTheOpenerWithItsAddressNotWaiting) {
  const std::string host = zelkarin::HomeAddress();
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(zelkarin::DocumentationAddress(), host + "/oss/Zelkarin/");
  zelkarin::OnlineDoc(window);
  zelkarin::Qex(window);
  zelkarin::Qex(window);  // every choice launches again
#ifdef _WIN32
  const std::string opener = "explorer";
#else
  const std::string opener = "xdg-open";
#endif
  const std::vector<zelkarin::Launch> expected = {
      {opener, {host + "/oss/Zelkarin/"}, zelkarin::kShowMinimized},
      {opener, {host}, zelkarin::kShowMinimized},
      {opener, {host}, zelkarin::kShowMinimized},
  };
  EXPECT_EQ(window.launches, expected);
  EXPECT_EQ(window.launches[0].CommandLine(), opener + " " + host + "/oss/Zelkarin/");
  EXPECT_EQ(zelkarin::kShowMinimized, 2);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.inputs.empty());
}

TEST_F(Program, ALaunchThatFailsChangesNothing) {
  window.startSucceeds = false;
  window.text = "typed";
  zelkarin::OnlineDoc(window);
  EXPECT_EQ(window.launches.size(), 1u);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.text, "typed");
}

// --- The edge of every command --------------------------------------------

// A window that fails (a dialog that cannot be shown, a box that cannot
// take the text) is told at the edge too, and the program goes on; once
// the window is closing nothing is shown.
TEST_F(Program, AWindowThatFailsIsToldAtTheEdgeUnlessClosing) {
  struct FailingWindow : zk_test::ScriptedWindow {
    std::string InputBox(const std::string& p, const std::string& t,
                         const std::string& d) override {
      ScriptedWindow::InputBox(p, t, d);
      throw std::bad_alloc();
    }
  } failing;
  failing.otherwise = Reply::Cancelled();
  zelkarin::FolderExists(failing, modZelkarin::goFS);
  EXPECT_EQ(failing.messages,
            (std::vector<MsgBoxCall>{{"Error 7: Out of memory", "FolderExists"}}));
  failing.messages.clear();
  failing.closing = true;
  zelkarin::FolderExists(failing, modZelkarin::goFS);
  EXPECT_TRUE(failing.messages.empty());
}

}  // namespace
