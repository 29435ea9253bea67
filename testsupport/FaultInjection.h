/// \file
/// A fault-injecting file-system component: a decorator over any component
/// whose n-th member call (counting every call of the file system and of
/// every file, folder, drive, collection and stream it hands out, each
/// wrapped in turn) throws a chosen exception, either in place of the call or after the
/// call did its work.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/host/CurrentDirectory.h"

namespace zk_test {

/// What an injected fault throws.
enum class Fault {
  Failure,       // platform::Failure 53 "File not found"
  BadAlloc,      // std::bad_alloc
  RuntimeError,  // std::runtime_error("injected fault")
};
inline constexpr Fault kAllFaults[] = {Fault::Failure, Fault::BadAlloc, Fault::RuntimeError};

/// Before: the call throws without reaching the decorated object. After: the
/// decorated object does the work, then the call throws.
enum class When { Before, After };

[[noreturn]] void Throw(Fault fault);
/// The description a guard records for the fault (platform::CurrentFailure).
std::string DescriptionOf(Fault fault);
const char* NameOf(Fault fault);

/// Counts the calls and decides which one fails. Shared by the decorator and
/// everything it hands out, and safe to call from several threads (the
/// n-th call is the n-th to enter, whatever thread makes it); Trace and
/// FiredMember are read once the calls are over.
class FaultPlan {
 public:
  FaultPlan() = default;
  /// A fresh plan in place of this one (the calls counted anew).
  FaultPlan& operator=(FaultPlan&& other) noexcept;
  /// The n-th call from now on (1-based) fails; the count and the trace
  /// start anew.
  void Arm(std::size_t n, Fault fault, When when = When::Before);
  void Disarm();

  /// Calls since the last Arm, and their member names ("FS.GetFile",
  /// "Stream.ReadLine", ...).
  std::size_t Calls() const;
  const std::vector<std::string>& Trace() const { return trace_; }
  bool Fired() const { return !firedMember_.empty(); }
  /// The member whose call failed, or "".
  const std::string& FiredMember() const { return firedMember_; }

  /// Used by the decorators: counts a call of `member`. Throws when the call
  /// fails in place; returns true when it must fail after its work.
  bool Enter(const char* member);
  [[noreturn]] void ThrowArmed() const { Throw(fault_); }

 private:
  mutable std::mutex mutex_;
  std::size_t armedAt_ = 0;
  Fault fault_ = Fault::Failure;
  When when_ = When::Before;
  std::vector<std::string> trace_;
  std::string firedMember_;
};

/// `inner` behind the plan.
platform::Ref<platform::FileSystem> InjectFaults(platform::Ref<platform::FileSystem> inner,
                                                 std::shared_ptr<FaultPlan> plan);

/// A current-directory hook answering `directory`, its reads counted by the
/// plan as calls of "CurrentDirectory".
platform::CurrentDirectoryHook CountedCurrentDirectory(std::shared_ptr<FaultPlan> plan,
                                                       std::string directory);

}  // namespace zk_test
