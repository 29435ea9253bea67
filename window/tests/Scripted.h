/// \file
/// Fixtures of the commands' tests: the shared commands over the scripted
/// window of testsupport/ScriptedWindow.h, over the recording component or
/// over the host's own component and real files. No toolkit, no display:
/// the same tests run on Linux and, with the Windows defaults, under Wine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fsobj/pFileSystemObject.h"
#include "platform/host/AppInfo.h"
#include "platform/host/EventPump.h"
#include "testsupport/RecordingFileSystem.h"
#include "testsupport/ScriptedWindow.h"
#include "testsupport/TempFolder.h"
#include "window/Commands.h"
#include "window/modZelkarin.h"

namespace zk_test {

/// Which command each item runs.
inline void RunCommand(zelkarin::Item item, zelkarin::Window& w) {
  using zelkarin::Item;
  switch (item) {
    case Item::GetFile:
      return zelkarin::GetFile(w, modZelkarin::goFS);
    case Item::GetFolder:
      return zelkarin::GetFolder(w, modZelkarin::goFS);
    case Item::FileExists:
      return zelkarin::FileExists(w, modZelkarin::goFS);
    case Item::FolderExists:
      return zelkarin::FolderExists(w, modZelkarin::goFS);
    case Item::CreateFolder:
      return zelkarin::CreateFolder(w, modZelkarin::goFS);
    case Item::ReadFile:
      return zelkarin::ReadFile(w, modZelkarin::goFS);
    case Item::WriteFile:
      return zelkarin::WriteFile(w, modZelkarin::goFS);
    case Item::OnlineDoc:
      return zelkarin::OnlineDoc(w);
    case Item::Qex:
      return zelkarin::Qex(w);
    case Item::FileExit:
      return;
  }
}

/// A loaded window (goFS over the host's component, its log in the program's
/// folder) whose event pump counts its passes. Each test leaves the event
/// pump and goFS as it found them (none).
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.unexpected = [](const std::string& prompt) {
      ADD_FAILURE() << "an input dialog nobody expected: " << prompt;
    };
    ASSERT_TRUE(zelkarin::FormLoad(window, modZelkarin::goFS, {"Zelkarin", ""}));
    CountPumps();
  }
  void TearDown() override {
    platform::SetEventPump(nullptr);
    modZelkarin::goFS.reset();
  }

  /// Counts the passes through the event pump; `onPass` runs in each. A
  /// read that never ends is failed and stopped (a failure thrown out of the
  /// pump ends any loop), so that the test fails instead of hanging.
  void CountPumps(std::function<void(int)> onPass = {}) {
    platform::SetEventPump([this, onPass] {
      ++pumps;
      if (onPass) onPass(pumps);
      if (pumps >= kRunaway) {
        ADD_FAILURE() << "a read that does not end";
        platform::Raise(platform::err::kProgram, "runaway read");
      }
    });
  }
  static constexpr int kRunaway = 10000;

  /// Puts goFS over a scripted component in POSIX syntax; it refuses every
  /// CreateFolder.
  std::shared_ptr<RecordingFileSystem> UseFake() {
    auto fake = std::make_shared<RecordingFileSystem>(platform::PathSyntax::Posix);
    fake->createFailure = platform::Failure(platform::err::kPermissionDenied);
    modZelkarin::goFS = std::make_unique<pFileSystemObject>(fake);
    return fake;
  }

  /// Runs a command with the given reply to its dialog.
  void Run(zelkarin::Item item, Reply reply) {
    window.replies.push_back(std::move(reply));
    RunCommand(item, window);
    EXPECT_TRUE(window.replies.empty()) << zelkarin::ItemName(item) << " did not ask";
  }

  ScriptedWindow window;
  int pumps = 0;
};

/// The same over the host's component, with a fresh folder of its own.
class DiskCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(dir.Made());
  }
  std::string PathOf(const std::string& name) const { return dir.P(name); }
  TempFolder dir{"zk-commands"};
};

}  // namespace zk_test
