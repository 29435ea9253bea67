// 100,000 mixed operations through the facade on real files, successes and
// failures, streams closed and streams merely dropped, some of them with a
// fault injected after the component did its work: afterwards the process
// holds exactly the file descriptors it held before. (Memory is the
// sanitizer run's: LeakSanitizer fails the test program on any leak.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "platform/posix/NativeFileSystem.h"
#include "testsupport/FaultInjection.h"
#include "testsupport/Processes.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(NoLeaks, AHundredThousandOperationsLeaveTheDescriptorsAsTheyWere) {
  zk_test::TempFolder tmp("zk-leaks");
  ASSERT_TRUE(tmp.Made());
  const std::string& dir = tmp.Path();
  auto P = [&](const std::string& name) { return tmp.P(name); };
  tmp.Put("a.txt", "first line\nsecond line\n");
  fs::create_directories(P("sub/deeper"));

  auto plan = std::make_shared<zk_test::FaultPlan>();
  const int before = zk_test::OpenDescriptorCount();
  {
    pFileSystemObject fso;
    pFileSystemObject faulty(zk_test::InjectFaults(platform::posix::MakeFileSystem(), plan));

    const std::vector<std::function<void()>> ops = {
        [&] { fso.FileExists(P("a.txt")); },
        [&] { fso.FileExists(P("missing/none.txt")); },
        [&] { fso.FolderExists(P("sub")); },
        [&] {
          auto f = fso.GetFile(P("a.txt"));
          f->Size();
          f->Name();
          f->DateLastModified();
        },
        [&] { fso.GetFile(P("missing.txt")); },
        [&] {
          auto d = fso.GetFolder(P("sub"));
          auto subFolders = d->SubFolders();  // held: the loop only borrows it
          for (auto item : *subFolders) item->Name();
          d->ParentFolder();
          d->Size();
        },
        [&] {
          auto files = fso.GetFolder(dir)->Files();
          for (auto item : *files) item->Size();
        },
        [&] {
          auto s = fso.OpenTextFile(P("w.txt"), 2, true);
          s->WriteLine("written");
          s->WriteBlankLines(2);
          s->CloseObj();
        },
        [&] {
          // Dropped without CloseObj: the wrapper's teardown releases it.
          auto s = fso.OpenTextFile(P("a.txt"), 1);
          s->ReadLine();
        },
        [&] {
          auto s = fso.OpenTextFile(P("log.txt"), 8, true);
          s->WriteStr("x");
        },
        [&] {
          // Read past the end and on the wrong side: both fail, guarded.
          auto s = fso.OpenTextFile(P("w.txt"), 1);
          s->ReadAll();
          s->ReadLine();
          s->WriteLine("refused");
          s->CloseObj();
        },
        [&] { fso.OpenTextFile(P("missing/x.txt"), 1); },
        [&] { fso.CopyFile(P("a.txt"), P("b.txt")); },
        [&] { fso.CopyFile(P("missing.txt"), P("c.txt")); },
        [&] {
          fso.MoveFile(P("b.txt"), P("moved.txt"));
          fso.DeleteFile(P("moved.txt"));
        },
        [&] { fso.DeleteFile(P("missing.txt")); },
        [&] { fso.CreateFolder(P("sub/deeper/new/chain")); },
        [&] {
          // The component opens the stream, then fails: the stream it made
          // is dropped with the failure.
          plan->Arm(1, zk_test::Fault::Failure, zk_test::When::After);
          faulty.OpenTextFile(P("a.txt"), 1);
          plan->Disarm();
        },
        [&] {
          plan->Arm(1, zk_test::Fault::RuntimeError, zk_test::When::After);
          faulty.GetFolder(P("sub"));
          plan->Disarm();
        },
        [&] {
          auto s = faulty.OpenTextFile(P("a.txt"), 1);
          plan->Arm(1, zk_test::Fault::BadAlloc, zk_test::When::After);
          s->ReadLine();
          plan->Disarm();
        },
    };
    constexpr int kOperations = 100000;
    for (int i = 0; i < kOperations; ++i) {
      ops[static_cast<size_t>(i) % ops.size()]();
      if (i % 10000 == 9999) {
        ASSERT_EQ(zk_test::OpenDescriptorCount(), before) << "after " << i + 1 << " operations";
      }
    }
  }
  EXPECT_EQ(zk_test::OpenDescriptorCount(), before);
}

}  // namespace
