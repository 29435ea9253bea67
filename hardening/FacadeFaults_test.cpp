// Every guarded operation of the facade and of the stream wrapper, with a
// fault at each call position in turn: no exception leaves the operation,
// the result is the neutral one, and LastErr names the step that was running
// and the fault's description exactly. The faults come from the component
// (a Failure, std::bad_alloc or std::runtime_error, thrown in place of the
// call or after it did its work) and from allocations inside the library.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fsobj/pFileSystemObject.h"
#include "hardening/AllocFaults.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/host/EventPump.h"
#include "testsupport/FaultInjection.h"
#include "testsupport/MemoryFileSystem.h"

namespace zk_test {
namespace {

// What an operation returned, reduced to what the rules speak of.
struct Outcome {
  enum Kind { Bool, None, Wrapper } kind;
  bool value = false;    // Bool: the answer
  bool present = false;  // Wrapper: a wrapper came back at all
  bool ready = false;    // Wrapper: and it holds an object
};

Outcome BoolOutcome(bool v) { return {Outcome::Bool, v}; }
Outcome NoOutcome() { return {Outcome::None}; }
template <class W>
Outcome WrapperOutcome(const std::shared_ptr<W>& w) {
  return {Outcome::Wrapper, false, w != nullptr, w && w->IsObjReady()};
}

// The neutral result after a failure in `step`: False, nothing, or the
// wrapper as far as it was made (none when the failure came before or while
// it was made).
void ExpectNeutral(const Outcome& o, const std::string& step, const std::string& context) {
  switch (o.kind) {
    case Outcome::Bool:
      EXPECT_FALSE(o.value) << context;
      break;
    case Outcome::None:
      break;
    case Outcome::Wrapper: {
      const bool madeBefore = step.rfind("FS.", 0) == 0;
      EXPECT_EQ(o.present, madeBefore) << context;
      EXPECT_FALSE(o.ready) << context;
      break;
    }
  }
}

void ExpectSuccess(const Outcome& o, const std::string& context) {
  if (o.kind == Outcome::Bool) {
    EXPECT_TRUE(o.value) << context;
  }
  if (o.kind == Outcome::Wrapper) {
    EXPECT_TRUE(o.present) << context;
    EXPECT_TRUE(o.ready) << context;
  }
}

// One facade operation, chosen so that it succeeds when nothing fails.
struct OpCase {
  const char* sub;
  // Component member -> the step text in force while it runs. A member not
  // listed is one whose failure the operation passes over (the levels of a
  // folder chain).
  std::map<std::string, std::string> steps;
  // Every step text of the operation, the ones without a call of their own
  // ("New pFile") included.
  std::set<std::string> allSteps;
  std::function<Outcome(pFileSystemObject&)> run;
  // Whether the outcome still is a success after an ignored failure: asked
  // of the tree the operation left.
  std::function<bool(MemoryFileSystem&)> completedAnyway = nullptr;
};

// Arguments live outside the operations so that building them allocates
// nothing while allocations are made to fail.
const std::string kA = "/work/a.txt", kB = "/work/b.txt", kSub = "/work/sub",
                  kNew = "/work/new/deeper", kRel = "rel/x", kW = "/work/w.txt", kRoot = "/",
                  kCopy = "/work/copy";

std::vector<OpCase> FacadeCases() {
  return {
      {"FileExists",
       {{"FS.FileExists", ""}},
       {""},
       [](pFileSystemObject& f) { return BoolOutcome(f.FileExists(kA)); }},
      {"FolderExists",
       {{"FS.FolderExists", ""}},
       {""},
       [](pFileSystemObject& f) { return BoolOutcome(f.FolderExists(kSub)); }},
      {"CopyFile",
       {{"FS.CopyFile", ""}},
       {""},
       [](pFileSystemObject& f) { return f.CopyFile(kA, kB), NoOutcome(); }},
      {"MoveFile",
       {{"FS.MoveFile", ""}},
       {""},
       [](pFileSystemObject& f) { return f.MoveFile(kA, kB), NoOutcome(); }},
      {"DeleteFile",
       {{"FS.DeleteFile", ""}},
       {""},
       [](pFileSystemObject& f) { return f.DeleteFile(kA), NoOutcome(); }},
      {"GetFile",
       {{"FS.GetFile", "FS.GetFile"}},
       {"New pFile", "FS.GetFile"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.GetFile(kA)); }},
      {"GetFolder",
       {{"FS.GetFolder", "FS.GetFolder"}},
       {"New pFolder", "FS.GetFolder"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.GetFolder(kSub)); }},
      {"OpenTextFile",
       {{"FS.OpenTextFile", "FS.OpenTextFile"}},
       {"New pTextStream", "FS.OpenTextFile"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.OpenTextFile(kA, 1)); }},
      {"OpenTextFile",
       {{"FS.OpenTextFile", "FS.OpenTextFile"}},
       {"New pTextStream", "FS.OpenTextFile"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.OpenTextFile(kW, 2, true)); }},
      // In POSIX syntax no path names a drive, so the current directory is
      // read for every path.
      {"CreateFolder",
       {{"FS.Syntax", "mGEMkDir(" + kNew + ")"},
        {"CurrentDirectory", "mGEMkDir(" + kNew + ")"},
        {"FS.GetFolder", "FS.GetFolder"}},
       // "": the allocation of the first step text itself failed.
       {"", "mGEMkDir(" + kNew + ")", "New pFolder", "FS.GetFolder"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.CreateFolder(kNew)); },
       [](MemoryFileSystem& m) { return m.FolderExists(kNew); }},
      {"CreateFolder",
       {{"FS.Syntax", "mGEMkDir(" + kRel + ")"},
        {"CurrentDirectory", "mGEMkDir(" + kRel + ")"},
        {"FS.GetFolder", "FS.GetFolder"}},
       {"", "mGEMkDir(" + kRel + ")", "New pFolder", "FS.GetFolder"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.CreateFolder(kRel)); },
       [](MemoryFileSystem& m) { return m.FolderExists("/work/" + kRel); }},
      {"DriveExists",
       {{"FS.DriveExists", ""}},
       {""},
       [](pFileSystemObject& f) { return BoolOutcome(f.DriveExists(kRoot)); }},
      {"GetDrive",
       {{"FS.GetDrive", "FS.GetDrive"}},
       {"New pDrive", "FS.GetDrive"},
       [](pFileSystemObject& f) { return WrapperOutcome(f.GetDrive(kRoot)); }},
      // The collection is the component's own: whether one came back.
      {"Drives",
       {{"FS.Drives", ""}},
       {""},
       [](pFileSystemObject& f) { return BoolOutcome(f.Drives() != nullptr); }},
      {"CopyFolder",
       {{"FS.CopyFolder", ""}},
       {""},
       [](pFileSystemObject& f) { return f.CopyFolder(kSub, kCopy), NoOutcome(); }},
      {"MoveFolder",
       {{"FS.MoveFolder", ""}},
       {""},
       [](pFileSystemObject& f) { return f.MoveFolder(kSub, kCopy), NoOutcome(); }},
      {"DeleteFolder",
       {{"FS.DeleteFolder", ""}},
       {""},
       [](pFileSystemObject& f) { return f.DeleteFolder(kSub, true), NoOutcome(); }},
  };
}

std::string Text(const char* sub, const std::string& step, const std::string& description) {
  return std::string("pFileSystemObject.") + sub + "[" + step + "]" + description;
}

class FacadeFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = platform::SetCurrentDirectoryHook(CountedCurrentDirectory(plan_, "/work"));
    oldPump_ = platform::SetEventPump(nullptr);
  }
  void TearDown() override {
    alloc::Stop();
    platform::SetCurrentDirectoryHook(std::move(oldCwd_));
    platform::SetEventPump(std::move(oldPump_));
  }

  // A new tree and a new facade over it, behind the plan.
  pFileSystemObject& Fresh() {
    facade_.reset();
    // A plan as new, its trace's storage released too: every run allocates
    // as the one before did, so a run that fails the n-th allocation fails
    // the n-th of the run that fails none.
    *plan_ = FaultPlan();
    mem_ = std::make_shared<MemoryFileSystem>("/work");
    MemoryTree& t = mem_->Tree();
    t.folders.insert({"/work", "/work/sub", "/work/rel"});
    t.files[kA] = "alpha\r\nbeta\r\n";
    t.folders.insert("/work/sub/deeper");
    t.files["/work/sub/deeper/c.txt"] = "gamma";
    facade_ = std::make_unique<pFileSystemObject>(InjectFaults(mem_, plan_));
    return *facade_;
  }

  std::shared_ptr<FaultPlan> plan_ = std::make_shared<FaultPlan>();
  std::shared_ptr<MemoryFileSystem> mem_;
  std::unique_ptr<pFileSystemObject> facade_;
  platform::CurrentDirectoryHook oldCwd_;
  platform::EventPump oldPump_;
};

TEST_F(FacadeFaults, AComponentFaultAtEachCallGivesTheNeutralResultAndItsExactText) {
  int scenarios = 0;
  for (const OpCase& op : FacadeCases()) {
    for (Fault fault : kAllFaults) {
      for (When when : {When::Before, When::After}) {
        for (std::size_t n = 1;; ++n) {
          ASSERT_LT(n, 50u) << op.sub << ": the operation does not end";
          pFileSystemObject& f = Fresh();
          plan_->Arm(n, fault, when);
          const Outcome o = op.run(f);
          plan_->Disarm();
          const std::string context = std::string(op.sub) + " with " + NameOf(fault) +
                                      (when == When::Before ? " in place of" : " after") +
                                      " call " + std::to_string(n) + " (" +
                                      (plan_->Fired() ? plan_->FiredMember() : "none") + ")";
          if (!plan_->Fired()) {
            // Past the last call: the operation completes.
            EXPECT_EQ(f.LastErr(), "") << context;
            ExpectSuccess(o, context);
            break;
          }
          ++scenarios;
          auto step = op.steps.find(plan_->FiredMember());
          if (step == op.steps.end()) {
            // A failure the operation passes over: the outcome is decided by
            // the final request alone.
            ASSERT_TRUE(op.completedAnyway) << context << ": unexpected call";
            if (op.completedAnyway(*mem_)) {
              EXPECT_EQ(f.LastErr(), "") << context;
              ExpectSuccess(o, context);
            } else {
              EXPECT_EQ(f.LastErr(), Text(op.sub, "FS.GetFolder", "Path not found")) << context;
              ExpectNeutral(o, "FS.GetFolder", context);
            }
            continue;
          }
          EXPECT_EQ(f.LastErr(), Text(op.sub, step->second, DescriptionOf(fault))) << context;
          ExpectNeutral(o, step->second, context);
        }
      }
    }
  }
  std::cout << "[ figures  ] " << scenarios << " component faults survived\n";
}

TEST_F(FacadeFaults, AFailedAllocationAtEachPositionIsCaughtAndNamesItsStep) {
  if (!alloc::Effective()) GTEST_SKIP() << "operator new is not this program's";
  int scenarios = 0;
  for (const OpCase& op : FacadeCases()) {
    std::set<std::string> stepsSeen;
    for (std::size_t n = 1;; ++n) {
      ASSERT_LT(n, 500u) << op.sub << ": the operation does not end";
      pFileSystemObject& f = Fresh();
      alloc::FailFrom(n);
      const Outcome o = op.run(f);
      alloc::Stop();
      const std::string context = std::string(op.sub) + " with allocation " + std::to_string(n) +
                                  " failing; LastErr " + f.LastErr();
      if (alloc::Failed() == 0) {
        EXPECT_EQ(f.LastErr(), "") << context;
        ExpectSuccess(o, context);
        break;
      }
      ++scenarios;
      if (f.LastErr().empty()) {
        // The allocation was one whose failure the operation passes over.
        ExpectSuccess(o, context);
        continue;
      }
      const std::string prefix = std::string("pFileSystemObject.") + op.sub + "[";
      ASSERT_EQ(f.LastErr().rfind(prefix, 0), 0u) << context;
      const std::size_t close = f.LastErr().find(']', prefix.size());
      ASSERT_NE(close, std::string::npos) << context;
      // A step text may itself hold "]" only through the caller's path,
      // which none of these paths does.
      const std::string step = f.LastErr().substr(prefix.size(), close - prefix.size());
      const std::string description = f.LastErr().substr(close + 1);
      EXPECT_TRUE(op.allSteps.count(step)) << context;
      // Only a level's failure is passed over, and then the final request
      // reports the missing folder; every other failure is the allocation.
      if (description != "Out of memory") {
        EXPECT_EQ(description, "Path not found") << context;
      }
      ExpectNeutral(o, step, context);
      stepsSeen.insert(step);
    }
    // Making the wrapper is a step of its own that only an allocation fails.
    for (const std::string& step : op.allSteps)
      if (step.rfind("New ", 0) == 0) {
        EXPECT_TRUE(stepsSeen.count(step)) << op.sub << " " << step;
      }
  }
  std::cout << "[ figures  ] " << scenarios << " failed allocations survived\n";
}

TEST_F(FacadeFaults, RunningOutOfMemoryForGoodLetsNothingEscape) {
  if (!alloc::Effective()) GTEST_SKIP() << "operator new is not this program's";
  // Every allocation from the n-th on fails, the recording of the failure
  // included: the operation still returns, with its neutral result.
  int scenarios = 0;
  for (const OpCase& op : FacadeCases()) {
    for (std::size_t n = 1;; ++n) {
      ASSERT_LT(n, 500u);
      pFileSystemObject& f = Fresh();
      alloc::FailFrom(n, alloc::kForever);
      const Outcome o = op.run(f);
      alloc::Stop();
      if (alloc::Failed() == 0) break;
      ++scenarios;
      const std::string context = std::string(op.sub) + " out of memory from allocation " +
                                  std::to_string(n) + "; LastErr " + f.LastErr();
      if (o.kind == Outcome::Wrapper && o.ready) continue;  // done before memory ran out
      if (o.kind == Outcome::Bool && o.value) continue;
      // What could be recorded: the whole text, the description alone, or
      // nothing as the last resort.
      const std::string& e = f.LastErr();
      EXPECT_TRUE(e.empty() || e == "Out of memory" ||
                  e.rfind(std::string("pFileSystemObject.") + op.sub + "[", 0) == 0)
          << context;
    }
  }
  std::cout << "[ figures  ] " << scenarios << " out-of-memory runs survived\n";
}

// The stream wrapper's guarded members: one component call each.
struct StreamCase {
  const char* name;
  const char* member;  // the component member it calls
  std::int32_t mode;   // the stream it works on
  std::function<Outcome(pTextStream&)> run;
};

std::vector<StreamCase> StreamCases() {
  return {
      {"AtEndOfLine", "Stream.AtEndOfLine", 1,
       [](pTextStream& s) { return BoolOutcome(s.AtEndOfLine()); }},
      {"AtEndOfStream", "Stream.AtEndOfStream", 1,
       [](pTextStream& s) { return BoolOutcome(s.AtEndOfStream()); }},
      {"ReadAll", "Stream.ReadAll", 1,
       [](pTextStream& s) { return BoolOutcome(!s.ReadAll().empty()); }},
      {"ReadLine", "Stream.ReadLine", 1,
       [](pTextStream& s) { return BoolOutcome(!s.ReadLine().empty()); }},
      {"WriteStr", "Stream.Write", 2, [](pTextStream& s) { return s.WriteStr(kA), NoOutcome(); }},
      {"WriteLine", "Stream.WriteLine", 2,
       [](pTextStream& s) { return s.WriteLine(kA), NoOutcome(); }},
      {"WriteBlankLines", "Stream.WriteBlankLines", 2,
       [](pTextStream& s) { return s.WriteBlankLines(3), NoOutcome(); }},
  };
}

TEST_F(FacadeFaults, AStreamMemberThatFailsKeepsTheBareDescriptionAndTheNextSuccessClearsIt) {
  int scenarios = 0;
  for (const StreamCase& c : StreamCases()) {
    for (Fault fault : kAllFaults) {
      for (When when : {When::Before, When::After}) {
        pFileSystemObject& f = Fresh();
        auto stream = f.OpenTextFile(c.mode == 1 ? kA : kW, c.mode, true);
        ASSERT_TRUE(stream && stream->IsObjReady());
        plan_->Arm(1, fault, when);
        const Outcome o = c.run(*stream);
        plan_->Disarm();
        const std::string context = std::string(c.name) + " with " + NameOf(fault);
        ASSERT_EQ(plan_->Calls(), 1u) << context;
        EXPECT_EQ(plan_->FiredMember(), c.member) << context;
        EXPECT_EQ(stream->LastErr(), DescriptionOf(fault)) << context;
        EXPECT_FALSE(o.value) << context;  // False, or "" for the reads
        EXPECT_EQ(f.LastErr(), "") << context << ": the facade is not told";
        ++scenarios;
        // The next member that completes clears the text.
        if (c.mode == 1)
          stream->AtEndOfLine();
        else
          stream->WriteStr("");
        EXPECT_EQ(stream->LastErr(), "") << context;
      }
    }
  }
  std::cout << "[ figures  ] " << scenarios << " stream faults survived\n";
}

TEST_F(FacadeFaults, AStreamMemberWhoseAllocationFailsReportsOutOfMemory) {
  if (!alloc::Effective()) GTEST_SKIP() << "operator new is not this program's";
  for (const StreamCase& c : StreamCases()) {
    for (std::size_t n = 1;; ++n) {
      ASSERT_LT(n, 100u);
      pFileSystemObject& f = Fresh();
      auto stream = f.OpenTextFile(c.mode == 1 ? kA : kW, c.mode, true);
      ASSERT_TRUE(stream && stream->IsObjReady());
      alloc::FailFrom(n);
      const Outcome o = c.run(*stream);
      alloc::Stop();
      if (alloc::Failed() == 0) {
        EXPECT_EQ(stream->LastErr(), "") << c.name;
        break;
      }
      EXPECT_EQ(stream->LastErr(), "Out of memory") << c.name << " allocation " << n;
      EXPECT_FALSE(o.value) << c.name;
    }
  }
}

// The members that catch nothing let the component's fault through as it
// was thrown, and no last-error text changes.
TEST_F(FacadeFaults, UnguardedMembersPassTheFaultOnUnchanged) {
  struct Read {
    const char* name;
    std::function<void(pFileSystemObject&)> run;
  };
  const Read reads[] = {
      {"pFile.Name", [](pFileSystemObject& f) { f.GetFile(kA)->Name(); }},
      {"pFile.Size", [](pFileSystemObject& f) { f.GetFile(kA)->Size(); }},
      {"pFile.DateCreated", [](pFileSystemObject& f) { f.GetFile(kA)->DateCreated(); }},
      {"pFile.Delete", [](pFileSystemObject& f) { f.GetFile(kA)->Delete(); }},
      {"pFolder.Path", [](pFileSystemObject& f) { f.GetFolder(kSub)->Path(); }},
      {"pFolder.Files", [](pFileSystemObject& f) { f.GetFolder(kSub)->Files(); }},
      {"pFolder.ParentFolder", [](pFileSystemObject& f) { f.GetFolder(kSub)->ParentFolder(); }},
      {"pFolder.IsRootFolder", [](pFileSystemObject& f) { f.GetFolder(kSub)->IsRootFolder(); }},
      {"Files.Item", [](pFileSystemObject& f) { *f.GetFolder("/work")->Files()->begin(); }},
      {"pTextStream.CloseObj", [](pFileSystemObject& f) { f.OpenTextFile(kA, 1)->CloseObj(); }},
  };
  for (const Read& r : reads) {
    for (Fault fault : kAllFaults) {
      pFileSystemObject& f = Fresh();
      // The last call of the read is the one that fails.
      plan_->Arm(0, fault);
      r.run(f);
      const std::size_t calls = plan_->Calls();
      Fresh();
      plan_->Arm(calls, fault);
      const std::string context = std::string(r.name) + " with " + NameOf(fault);
      switch (fault) {
        case Fault::Failure:
          try {
            r.run(*facade_);
            ADD_FAILURE() << context << ": nothing thrown";
          } catch (const platform::Failure& e) {
            EXPECT_EQ(e.Number(), 53) << context;
            EXPECT_EQ(e.Description(), "File not found") << context;
          }
          break;
        case Fault::BadAlloc:
          EXPECT_THROW(r.run(*facade_), std::bad_alloc) << context;
          break;
        case Fault::RuntimeError:
          EXPECT_THROW(r.run(*facade_), std::runtime_error) << context;
          break;
      }
      EXPECT_EQ(facade_->LastErr(), "") << context;
    }
  }
}

}  // namespace
}  // namespace zk_test

namespace zk_test {
namespace {

// The walk yields before each level and ignores every failure of the yield
// and of the creation alike: a yield that fails must not cost its level.
TEST_F(FacadeFaults, AYieldThatFailsDoesNotCostItsLevel) {
  for (Fault fault : kAllFaults) {
    pFileSystemObject& f = Fresh();
    int yields = 0;
    platform::SetEventPump([&] {
      ++yields;
      Throw(fault);
    });
    auto folder = f.CreateFolder(kNew);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(yields, 3) << NameOf(fault);  // //work/, //work/new/, //work/new/deeper/
    EXPECT_TRUE(mem_->FolderExists(kNew)) << NameOf(fault);
    ASSERT_TRUE(folder) << NameOf(fault);
    EXPECT_TRUE(folder->IsObjReady()) << NameOf(fault);
    EXPECT_EQ(f.LastErr(), "") << NameOf(fault);
  }
}

}  // namespace
}  // namespace zk_test
