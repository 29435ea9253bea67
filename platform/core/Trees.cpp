#include "platform/core/Trees.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/core/Component.h"

namespace platform::core {
namespace {

// How often an entry that flips between a folder and something else is
// tried again before the walk gives up on it.
constexpr int kFlipRetries = 16;

using Handle = std::unique_ptr<FolderHandle>;

// The handles a worker's walk holds at most: the folders of both trees, a
// child of each being opened, and a file copied from one to the other.
constexpr std::size_t kHandlesPerTask = 8;

// Thrown by a walk that stops because another one failed: the first
// failure is the operation's, and this one carries none.
struct Stopped {};

// The threads of one tree operation. A walk hands a folder it is about to
// go down into (with what it holds) to the pool as a task once the walk
// has seen `from` entries, while a thread is free for it, unless it is the
// last folder of its level still to go: that one the walk goes down into
// itself (a chain of folders is the serial walk); the folder's own
// level waits for its tasks before it finishes (a folder removed, its
// copy's times set), and the thread that waits does queued tasks
// meanwhile. The threads start with the first task: a small tree runs on
// the caller's thread alone. The first failure stops the operation: no
// task starts after it, every walk stops at its next step, and the caller
// gets that failure once every thread is done.
class Pool {
 public:
  // The tasks handed out from one level of a walk.
  struct Group {
    std::size_t pending = 0;
  };

  explicit Pool(FolderOps& trees) noexcept : trees_(trees) {
    const TreeWorkers setting = trees.GetTreeWorkers();
    from_ = setting.from;
    count_ = setting.count;
    enabled_.store(count_ != 1, std::memory_order_relaxed);
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() { Halt(); }

  // Runs `walk`, the operation's own; where it or any task failed, every
  // thread is done before the first failure comes back.
  template <class Walk>
  auto Run(Walk&& walk) {
    try {
      return walk();
    } catch (const Stopped&) {
    } catch (...) {
      Fail(std::current_exception());
    }
    Halt();
    std::rethrow_exception(first_);
  }

  // Counts `entries` seen by a walk.
  void Saw(std::size_t entries) noexcept {
    if (enabled_.load(std::memory_order_relaxed)) {
      seen_.fetch_add(entries, std::memory_order_relaxed);
    }
  }

  // Throws Stopped where the operation failed: no walk goes on after that.
  void Check() const {
    if (failed_.load(std::memory_order_relaxed)) throw Stopped{};
  }

  // Hands `task` out as one of `group`, where the walk has seen enough of
  // the tree and a thread may take it now; false, having kept nothing,
  // where the caller does the work itself.
  template <class Task>
  bool Offer(const std::shared_ptr<Group>& group, Task& task) {
    if (!enabled_.load(std::memory_order_relaxed) ||
        seen_.load(std::memory_order_relaxed) < from_) {
      return false;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!sized_) Size();
      if (halted_ || maxTasks_ == 0 || unfinished_ >= maxTasks_ || queue_.size() >= threads_) {
        return false;
      }
      // What may fail to be allocated is, before the task is taken.
      queue_.reserve(threads_);
      std::shared_ptr<Task> held = std::make_shared<Task>(std::move(task));
      queue_.push_back(Job{group, std::move(held), [](void* t) { (*static_cast<Task*>(t))(); }});
      ++unfinished_;
      ++group->pending;
      if (workers_.empty()) StartThreads();
    }
    ready_.notify_one();
    return true;
  }

  // Waits until every task of `group` is done, doing queued tasks
  // meanwhile; Stopped where the operation failed.
  void Wait(Group& group) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (group.pending != 0 && !halted_) {
      if (!queue_.empty()) {
        Job job = std::move(queue_.back());
        queue_.pop_back();
        lock.unlock();
        Do(job);
        lock.lock();
        continue;
      }
      done_.wait(lock);
    }
    lock.unlock();
    Check();
  }

 private:
  struct Job {
    std::shared_ptr<Group> group;
    std::shared_ptr<void> task;  // a Task, run by `run`
    void (*run)(void*) = nullptr;
  };

  void Fail(std::exception_ptr failure) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!first_) first_ = std::move(failure);
    failed_.store(true, std::memory_order_relaxed);
  }

  void Do(Job& job) noexcept {
    if (!failed_.load(std::memory_order_relaxed)) {
      try {
        job.run(job.task.get());
      } catch (const Stopped&) {
      } catch (...) {
        Fail(std::current_exception());
      }
    }
    job.task.reset();  // its handles closed before the level goes on
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --unfinished_;
      --job.group->pending;
    }
    done_.notify_all();
  }

  // How many tasks and threads the tree may have, asked of the system once
  // the tree is large enough; called with mutex_ held.
  void Size() {
    sized_ = true;
    const WalkResources resources = trees_.ForWalks();
    const unsigned workers = count_ != 0 ? count_ : std::max(1u, resources.cores);
    // Each task holds its handles from the time it is handed out.
    maxTasks_ =
        std::min<std::size_t>(std::size_t{workers} * 2, resources.handles / kHandlesPerTask);
    threads_ = std::min<std::size_t>(workers - 1, maxTasks_);
    if (maxTasks_ < 2 || threads_ == 0) {
      maxTasks_ = threads_ = 0;  // the serial walk
      enabled_.store(false, std::memory_order_relaxed);
    }
  }

  // Called with mutex_ held.
  void StartThreads() {
    for (std::size_t i = 0; i < threads_; ++i) {
      try {
        workers_.emplace_back([this] { Serve(); });
      } catch (...) {
        break;  // fewer threads; the waiting walks do the tasks themselves
      }
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return halted_ || !queue_.empty(); });
      if (halted_) return;
      Job job = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      Do(job);
      lock.lock();
    }
  }

  // Stops every thread: the tasks not begun are dropped (their handles
  // closed), those begun stop at their next step.
  void Halt() noexcept {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      halted_ = true;
      failed_.store(true, std::memory_order_relaxed);
      for (Job& job : queue_) {
        --unfinished_;
        --job.group->pending;
      }
      queue_.clear();
    }
    ready_.notify_all();
    done_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  FolderOps& trees_;
  std::size_t from_ = 0;
  unsigned count_ = 0;                // the setting: 0 for one per core
  std::atomic<bool> enabled_{false};  // whether folders may be handed out
  bool sized_ = false;
  std::size_t maxTasks_ = 0;
  std::size_t threads_ = 0;
  std::atomic<std::size_t> seen_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable done_;
  std::vector<Job> queue_;  // the tasks not begun, the last handed out first
  std::size_t unfinished_ = 0;
  bool halted_ = false;
  std::exception_ptr first_;
  std::vector<std::thread> workers_;
};

// What the entry `name` of `folder` is itself (a link is kLink); false
// where it is missing.
bool KindOf(FolderOps& trees, FolderHandle& folder, const std::string& name, EntryKind& kind) {
  kind = trees.KindOf(folder, name, Follow::kNever);
  return kind != EntryKind::kMissing;
}

// How a walk copies a file of a tree: the regular file itself, never
// through a link.
CopyRules TreeCopy(bool overwrite, bool keepOwner, bool otherNamesToo) {
  CopyRules rules;
  rules.overwrite = overwrite;
  rules.keepOwner = keepOwner;
  rules.otherNamesToo = otherNamesToo;
  return rules;
}

Location LocateOrRaise(Primitives& system, const std::string& text, std::int32_t empty) {
  if (text.empty()) Raise(empty);
  Location location;
  if (const std::int32_t failure = system.Locate(text, location)) Raise(failure);
  return location;
}

// Goes from `at` up to its parent, which must be the folder `expected`
// that the walk came down from; 75 where it is not (the folder was moved
// while the walk was in it).
Handle Up(FolderOps& trees, FolderHandle& at, const FolderIdentity& expected) {
  Handle parent = trees.Parent(at);
  if (!(trees.Identity(*parent) == expected)) Raise(err::kPathFileAccess);
  return parent;
}

// Refuses with 5 a destination folder `into` that is the folder `source`
// or lies below it, decided by the identities of the open folders from
// `into` up to the root.
void RefuseIntoItself(FolderOps& trees, FolderHandle& source, FolderHandle& into) {
  const FolderIdentity top = trees.Identity(source);
  FolderIdentity here = trees.Identity(into);
  if (here == top) Raise(err::kInvalidCall);
  Handle at = trees.Parent(into);
  for (;;) {
    const FolderIdentity up = trees.Identity(*at);
    if (up == top) Raise(err::kInvalidCall);
    if (up == here) return;  // the root is its own parent
    here = up;
    at = trees.Parent(*at);
  }
}

// The walk that deletes the folder `name` of `holder` with everything in
// it. One level per folder on the way down: its identity, its name and the
// names of its folders still to go. Past the pool's threshold a folder it
// is about to go down into may go to another thread, which empties it; the
// level that holds it removes it once its tasks are done.
class Deletion {
 public:
  Deletion(FolderOps& trees, bool force, Pool* pool = nullptr)
      : trees_(trees), force_(force), pool_(pool) {}

  // Whether the folder went whole: false where it held the root of a
  // mount, which stays with the folders on the way to it (the rest goes).
  // The root of a mount as the folder itself is 70 before anything goes.
  bool Run(FolderHandle& holder, const std::string& name) {
    Handle top = trees_.OpenChild(holder, name, Follow::kNever);
    if (!top) {
      // It stopped being a folder since it was looked at: it goes as what
      // it is now, as every entry of the tree would.
      if (!trees_.Remove(holder, name, true)) Raise(err::kPathFileAccess);
      return true;
    }
    if (trees_.MountRoot(*top)) Raise(err::kPermissionDenied);
    Pool pool(trees_);
    pool_ = &pool;
    const bool kept = pool.Run([&] { return Empty(std::move(top)); });
    pool_ = nullptr;
    if (kept) return false;
    trees_.RemoveFolder(holder, name);
    return true;
  }

 private:
  // A folder handed to another thread, and what its task found.
  struct Handed {
    std::string name;
    std::shared_ptr<bool> kept;  // it holds the root of a mount
  };
  struct Level {
    FolderIdentity id;
    std::string name;
    std::vector<std::string> folders;
    bool kept = false;  // it holds the root of a mount, so it stays
    std::shared_ptr<Pool::Group> tasks;
    std::vector<Handed> handed;
  };

  // Empties the folder `top`; true where something stayed (the root of a
  // mount, with the folders on the way to it).
  bool Empty(Handle top) {
    at_ = std::move(top);
    Enter(std::string());
    while (!stack_.empty()) {
      if (pool_) pool_->Check();
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        if (Handle child = ChildOrRemove(*at_, next)) {
          if (trees_.MountRoot(*child)) {
            level.kept = true;  // another file system's: never entered
            continue;
          }
          if (!level.folders.empty() && HandOut(level, child, next)) continue;
          at_ = std::move(child);
          Enter(std::move(next));
        }
        continue;
      }
      Collect(level);
      if (stack_.size() == 1) break;
      const std::string done = std::move(level.name);
      const bool kept = level.kept;
      stack_.pop_back();
      at_ = Up(trees_, *at_, stack_.back().id);
      if (kept) {
        stack_.back().kept = true;
      } else {
        trees_.RemoveFolder(*at_, done);
      }
    }
    const bool kept = stack_.back().kept;
    at_.reset();
    stack_.clear();
    return kept;
  }

  // Hands the folder `child` (the entry `name` of the level's folder) to
  // another thread to be emptied; false, `child` left as it was, where it
  // is the caller's to walk.
  bool HandOut(Level& level, Handle& child, const std::string& name) {
    if (!pool_) return false;
    struct Task {
      FolderOps* trees;
      bool force;
      Pool* pool;
      Handle folder;
      std::shared_ptr<bool> kept;
      void operator()() { *kept = Deletion(*trees, force, pool).Empty(std::move(folder)); }
    };
    if (!level.tasks) level.tasks = std::make_shared<Pool::Group>();
    auto kept = std::make_shared<bool>(false);
    Task task{&trees_, force_, pool_, std::move(child), kept};
    if (!pool_->Offer(level.tasks, task)) {
      child = std::move(task.folder);
      return false;
    }
    level.handed.push_back(Handed{name, std::move(kept)});
    return true;
  }

  // Removes the folders handed out from the level (the walk is in its
  // folder), once their tasks are done.
  void Collect(Level& level) {
    if (!level.tasks) return;
    pool_->Wait(*level.tasks);
    for (const Handed& handed : level.handed) {
      if (*handed.kept) {
        level.kept = true;
      } else {
        trees_.RemoveFolder(*at_, handed.name);
      }
    }
    level.tasks.reset();
    level.handed.clear();
  }

  // Removes what is not a folder in the folder the walk is in and keeps
  // the names of its folders for later.
  void Enter(std::string name) {
    items_.clear();
    trees_.Read(*at_, items_);
    if (pool_) pool_->Saw(items_.size());
    Level level{trees_.Identity(*at_), std::move(name), {}, false, nullptr, {}};
    for (Entry& item : items_) {
      if (pool_) pool_->Check();
      if (item.kind == EntryKind::kFolder) {
        level.folders.push_back(std::move(item.name));
        continue;
      }
      if (!force_ && item.kind == EntryKind::kFile && trees_.ReadOnly(*at_, item.name)) {
        Raise(err::kPermissionDenied);
      }
      if (!trees_.Remove(*at_, item.name, true)) level.folders.push_back(std::move(item.name));
    }
    stack_.push_back(std::move(level));
  }

  // The folder `name` of `folder` opened; where it is no folder any more
  // (swapped for a link, say) it is removed as what it is and null comes
  // back.
  Handle ChildOrRemove(FolderHandle& folder, const std::string& name) {
    for (int attempt = 0; attempt < kFlipRetries; ++attempt) {
      if (Handle child = trees_.OpenChild(folder, name, Follow::kNever)) return child;
      if (trees_.Remove(folder, name, true)) return nullptr;
    }
    Raise(err::kPathFileAccess);
  }

  FolderOps& trees_;
  const bool force_;
  Pool* pool_;
  Handle at_;
  std::vector<Level> stack_;
  std::vector<Entry> items_;
};

// The folder `name` of `to` that receives a copy: made where it is
// missing (`made` then true), the folder there where `merge` allows one,
// 58 for anything else.
Handle FolderForCopy(FolderOps& trees, FolderHandle& to, const std::string& name, bool merge,
                     bool& made) {
  EntryKind kind;
  if (KindOf(trees, to, name, kind)) {
    if (kind != EntryKind::kFolder || !merge) Raise(err::kFileAlreadyExists);
  } else {
    trees.MakeChild(to, name, true);
    made = true;
  }
  Handle folder = trees.OpenChild(to, name, Follow::kNever);
  if (!folder) Raise(err::kPathFileAccess);  // swapped since it was made or looked at
  return folder;
}

// What a move across file systems remembers of its copy: for every file
// and link of the tree, by its path below the top ("a/b/c.txt"), the
// stamp of the source as it was copied.
using CopyRecord = std::unordered_map<std::string, FileStamp>;

struct NodeKey {
  std::uint64_t device;
  std::uint64_t node;
  bool operator==(const NodeKey&) const = default;
};
struct NodeKeyHash {
  std::size_t operator()(const NodeKey& key) const noexcept {
    return std::hash<std::uint64_t>()(key.node * 0x9E3779B97F4A7C15ull ^ key.device);
  }
};

// The walk that copies the folder `source` into the folder `to` under
// `toName`, made there or merged into. Two open folders, one per tree,
// moving down and up together. A file with several names in the tree is
// copied once; its other names become names of that copy.
class Copy {
 public:
  // With `record`, the walk notes what it copied there, and the root of a
  // mount in the tree stops it (70); without, it passes one over and Run
  // says so.
  Copy(FolderOps& trees, bool overwrite, bool keepOwner, bool merge, CopyRecord* record = nullptr)
      : trees_(trees),
        overwrite_(overwrite),
        keepOwner_(keepOwner),
        merge_(merge),
        record_(record) {}

  // Whether the tree was copied whole: false where it held the root of a
  // mount, passed over with what it holds.
  bool Run(Handle source, FolderHandle& to, const std::string& toName) {
    bool made = false;
    // An existing top is merged into, also where a trusted link leads to it.
    Handle top = merge_ ? trees_.OpenChild(to, toName, Follow::kTrusted) : nullptr;
    if (!top) top = Target(to, toName, made);
    to_ = &to;
    toName_ = toName;
    // A source folder that is the copy or the folder that receives it is a
    // copy into itself that the look from the destination up could not
    // see (a bind mount of a folder of the source as the destination).
    into_ = trees_.Identity(*top);
    intoHolder_ = trees_.Identity(to);
    Common common;
    Pool pool(trees_);
    common_ = &common;
    pool_ = &pool;
    pool.Run([&] { Walk(std::move(source), std::move(top), made); });
    pool_ = nullptr;
    common_ = nullptr;
    return common.whole.load();
  }

  // Who the copy's top is.
  const FolderIdentity& Top() const noexcept { return into_; }

 private:
  struct Level {
    FolderIdentity source;
    FolderIdentity copy;
    bool made = false;
    std::size_t prefix = 0;  // the length of prefix_ in this folder
    std::vector<std::string> folders;
    std::shared_ptr<Pool::Group> tasks;  // the folders handed to other threads
  };
  // The copy made of a file with several names: where it is, below the
  // copy's top, and who the source and the copy were.
  struct Earlier {
    std::string folder;  // "a/b/" below the top, "" for the top
    std::string name;
    FileStamp source;
    FileStamp copy;
  };
  // What the walks of one copy share, whatever thread they run on.
  struct Common {
    std::mutex mutex;  // for `earlier` and the record
    std::unordered_map<NodeKey, Earlier, NodeKeyHash> earlier;
    std::atomic<bool> whole{true};
  };

  // Copies the folder `from` into `at` (made by the walk where `made`),
  // whose path below the copy's top is prefix_, with everything below it.
  void Walk(Handle from, Handle at, bool made) {
    from_ = std::move(from);
    at_ = std::move(at);
    Enter(made, std::string());
    while (!stack_.empty()) {
      pool_->Check();
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        Handle child = trees_.OpenChild(*from_, next, Follow::kNever);
        if (!child) {
          CopyEntry(next);  // no folder any more: copied as what it is now
          continue;
        }
        if (trees_.MountRoot(*child)) {
          if (record_) Raise(err::kPermissionDenied);
          common_->whole = false;  // another file system's: never entered
          continue;
        }
        const FolderIdentity id = trees_.Identity(*child);
        if (id == into_ || id == intoHolder_) Raise(err::kInvalidCall);
        bool childMade = false;
        Handle target = Target(*at_, next, childMade);
        if (!level.folders.empty() && HandOut(level, child, target, childMade, next)) continue;
        from_ = std::move(child);
        at_ = std::move(target);
        Enter(childMade, std::move(next));
        continue;
      }
      // The copy's folder gets its times once nothing is written in it.
      if (level.tasks) pool_->Wait(*level.tasks);
      if (level.made) trees_.FinishFolder(*from_, *at_, keepOwner_);
      if (stack_.size() == 1) break;
      stack_.pop_back();
      prefix_.resize(stack_.back().prefix);
      from_ = Up(trees_, *from_, stack_.back().source);
      at_ = Up(trees_, *at_, stack_.back().copy);
    }
  }

  // Hands the folder `from` and its copy `at` (the entry `name` of the
  // level's folders) to another thread; false, both left as they were,
  // where they are the caller's to walk.
  bool HandOut(Level& level, Handle& from, Handle& at, bool made, const std::string& name) {
    struct Task {
      Copy walk;
      Handle from;
      Handle at;
      bool made;
      void operator()() { walk.Walk(std::move(from), std::move(at), made); }
    };
    if (!level.tasks) level.tasks = std::make_shared<Pool::Group>();
    Task task{Copy(*this, prefix_ + name + '/'), std::move(from), std::move(at), made};
    if (!pool_->Offer(level.tasks, task)) {
      from = std::move(task.from);
      at = std::move(task.at);
      return false;
    }
    return true;
  }

  // A walk of the same copy for the folder `prefix` below its top.
  Copy(const Copy& other, std::string prefix)
      : trees_(other.trees_),
        overwrite_(other.overwrite_),
        keepOwner_(other.keepOwner_),
        merge_(other.merge_),
        record_(other.record_),
        to_(other.to_),
        toName_(other.toName_),
        into_(other.into_),
        intoHolder_(other.intoHolder_),
        common_(other.common_),
        pool_(other.pool_),
        prefix_(std::move(prefix)) {}

  // The folder `name` of `to` that receives a copy (the top merged into
  // only where a merge is allowed).
  Handle Target(FolderHandle& to, const std::string& name, bool& made) {
    return FolderForCopy(trees_, to, name, !stack_.empty() || merge_, made);
  }

  // Copies what is not a folder in the source folder the walk is in and
  // keeps the names of its folders for later.
  void Enter(bool made, std::string name) {
    if (!stack_.empty()) {
      prefix_ += name;
      prefix_ += '/';
    }
    items_.clear();
    trees_.Read(*from_, items_);
    pool_->Saw(items_.size());
    Level level{trees_.Identity(*from_), trees_.Identity(*at_), made, prefix_.size(), {}, nullptr};
    // A move empties every folder of its source afterwards: one the mover
    // may not empty stops it now, before anything of it is copied.
    if (record_ && !trees_.MayEmpty(*from_)) Raise(err::kPermissionDenied);
    // In a folder the walk made there is nothing to replace: a name that
    // turns up there meanwhile is not the copy's to replace either.
    const bool replace = overwrite_ && !made;
    for (Entry& item : items_) {
      pool_->Check();
      if (item.kind == EntryKind::kFolder) {
        level.folders.push_back(std::move(item.name));
      } else {
        CopyOne(item.kind, item.name, replace);
      }
    }
    stack_.push_back(std::move(level));
  }

  // Copies the entry `name` of the source folder as what it is now.
  void CopyEntry(const std::string& name) {
    EntryKind kind;
    if (!KindOf(trees_, *from_, name, kind)) return;  // gone
    CopyOne(kind, name, overwrite_ && !stack_.back().made);
  }

  // Copies the entry `name` (no folder) as what it is: an entry that is
  // something else by the time it is copied is copied as that, one that
  // went away meanwhile is passed over.
  void CopyOne(EntryKind kind, const std::string& name, bool replace) {
    for (int attempt = 0; attempt < kFlipRetries; ++attempt) {
      switch (kind) {
        case EntryKind::kFile:
          if (CopyFile(name, replace)) return;
          break;
        case EntryKind::kLink: {
          FileStamp stamp;
          if (trees_.CopyLink(*from_, name, *at_, name, replace, keepOwner_, stamp)) {
            Note(name, stamp);
            return;
          }
          break;
        }
        case EntryKind::kFolder:
          Raise(err::kPathFileAccess);  // a folder where the listing had none
        case EntryKind::kOther:
          Raise(err::kFileNotFound);  // only files are copied, never a pipe or a device
        case EntryKind::kMissing:
          return;  // gone
      }
      if (!KindOf(trees_, *from_, name, kind)) return;
    }
    Raise(err::kPathFileAccess);
  }

  // Copies the file `name`, or, where it has other names and one of them
  // was copied already, names that copy; false where it is no file now.
  bool CopyFile(const std::string& name, bool replace) {
    CopiedFile copied;
    CopyOutcome outcome =
        trees_.CopyFile(*from_, name, *at_, name, TreeCopy(replace, keepOwner_, false), copied);
    if (outcome == CopyOutcome::kHasOtherNames) {
      // One name of a file at a time: the first met is copied, the others
      // name that copy, whatever threads meet them.
      const std::lock_guard<std::mutex> lock(common_->mutex);
      auto& earlier_ = common_->earlier;
      const NodeKey key{copied.source.device, copied.source.node};
      const auto it = earlier_.find(key);
      if (it != earlier_.end() && it->second.source == copied.source &&
          LinkTo(it->second, name, replace)) {
        NoteHeld(name, copied.source);
        return true;
      }
      outcome =
          trees_.CopyFile(*from_, name, *at_, name, TreeCopy(replace, keepOwner_, true), copied);
      if (outcome == CopyOutcome::kCopied) {
        earlier_[NodeKey{copied.source.device, copied.source.node}] =
            Earlier{prefix_, name, copied.source, copied.copy};
      }
      if (outcome != CopyOutcome::kCopied) return false;
      NoteHeld(name, copied.source);
      return true;
    }
    if (outcome != CopyOutcome::kCopied) return false;
    Note(name, copied.source);
    return true;
  }

  // Gives the copy `earlier` the further name `name` in the folder the
  // walk is in; false where that copy is not there any more.
  bool LinkTo(const Earlier& earlier, const std::string& name, bool replace) {
    if (earlier.folder == prefix_) {
      return trees_.Link(*at_, earlier.name, earlier.copy, *at_, name, replace);
    }
    // Down from the copy's top, by name, never through a link.
    Handle folder = trees_.OpenChild(*to_, toName_, Follow::kNever);
    if (!folder || !(trees_.Identity(*folder) == into_)) return false;
    for (std::size_t start = 0; folder && start < earlier.folder.size();) {
      const std::size_t end = earlier.folder.find('/', start);
      folder = trees_.OpenChild(*folder, earlier.folder.substr(start, end - start), Follow::kNever);
      start = end + 1;
    }
    return folder && trees_.Link(*folder, earlier.name, earlier.copy, *at_, name, replace);
  }

  void Note(const std::string& name, const FileStamp& stamp) {
    if (!record_) return;
    const std::lock_guard<std::mutex> lock(common_->mutex);
    NoteHeld(name, stamp);
  }
  // Note, with common_->mutex held.
  void NoteHeld(const std::string& name, const FileStamp& stamp) {
    if (record_) (*record_)[prefix_ + name] = stamp;
  }

  FolderOps& trees_;
  const bool overwrite_;
  const bool keepOwner_;
  const bool merge_;
  CopyRecord* const record_;
  FolderHandle* to_ = nullptr;
  std::string toName_;
  FolderIdentity into_;
  FolderIdentity intoHolder_;
  Common* common_ = nullptr;
  Pool* pool_ = nullptr;
  Handle from_;
  Handle at_;
  std::string prefix_;  // the path of the folder the walk is in, below the top: "a/b/"
  std::vector<Level> stack_;
  std::vector<Entry> items_;
};

// The removal of the source of a move across file systems, once its copy
// is named: an entry of the source goes only where the record says the
// copy holds it unchanged (same stamp); one added or changed since its
// folder was copied is copied now (over the copy's older one), then goes.
// A folder that is filled again while the walk empties it is gone through
// anew. Two open folders, one per tree, as the copy.
class Drain {
 public:
  Drain(FolderOps& trees, CopyRecord& record)
      : trees_(trees), record_(record), own_(std::make_unique<Common>()), common_(own_.get()) {}

  // Empties and removes the folder `name` of `holder` (the source, under
  // the name it went to) into the copy `copy`.
  void Run(FolderHandle& holder, const std::string& name, Handle copy) {
    const FolderIdentity copyTop = trees_.Identity(*copy);
    Pool pool(trees_);
    pool_ = &pool;
    pool.Run([&] {
      for (int round = 0;; ++round) {
        Handle top = trees_.OpenChild(holder, name, Follow::kNever);
        if (!top) Raise(err::kPathFileAccess);
        from_ = std::move(top);
        at_ = std::move(copy);
        prefix_.clear();
        Walk(false);
        copy = std::move(at_);
        from_.reset();
        try {
          trees_.RemoveFolder(holder, name);
          return;
        } catch (const Failure& failure) {
          // Filled again meanwhile: once more.
          if (failure.Number() != err::kPathFileAccess || round >= kFlipRetries) throw;
        }
        if (!(trees_.Identity(*copy) == copyTop)) Raise(err::kPathFileAccess);
      }
    });
    pool_ = nullptr;
  }

  // Whether an entry of the source is gone: until then the source is whole.
  bool RemovedAny() const noexcept { return common_->removedAny.load(); }

 private:
  // What the walks of one removal share, whatever thread they run on.
  struct Common {
    std::mutex mutex;  // for the record
    std::atomic<bool> removedAny{false};
  };
  // A folder handed to another thread, to be removed once it is empty.
  struct Handed {
    std::string name;
    int round = 0;
  };

  // A walk of the same removal for the folder `prefix` below its top.
  Drain(const Drain& other, std::string prefix)
      : trees_(other.trees_),
        record_(other.record_),
        common_(other.common_),
        pool_(other.pool_),
        prefix_(std::move(prefix)) {}
  struct Pending {
    std::string name;
    int round = 0;  // how often it was gone through already
  };
  struct Level {
    FolderIdentity source;
    FolderIdentity copy;
    bool made = false;
    std::size_t prefix = 0;
    std::string name;
    int round = 0;
    std::vector<Pending> folders;
    std::shared_ptr<Pool::Group> tasks;
    std::vector<Handed> handed;
  };

  // Empties the folder from_ (into at_, made by the walk where `made`),
  // whose path below the top is prefix_, with everything below it, and
  // leaves both where they started.
  void Walk(bool made) {
    Enter(made, std::string(), 0);
    while (!stack_.empty()) {
      pool_->Check();
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        Pending next = std::move(level.folders.back());
        level.folders.pop_back();
        Handle child = trees_.OpenChild(*from_, next.name, Follow::kNever);
        if (!child) {
          DrainEntry(next.name);  // no folder any more
          continue;
        }
        if (trees_.MountRoot(*child)) Raise(err::kPermissionDenied);
        bool made = false;
        // The copy's own folder, or one made now for a folder added since.
        Handle target = FolderForCopy(trees_, *at_, next.name, true, made);
        if (!level.folders.empty() && HandOut(level, child, target, made, next)) continue;
        from_ = std::move(child);
        at_ = std::move(target);
        prefix_ += next.name;
        prefix_ += '/';
        Enter(made, std::move(next.name), next.round);
        continue;
      }
      if (level.tasks) {
        // The folders handed out go once their tasks emptied them; one
        // filled again meanwhile is gone through once more.
        pool_->Wait(*level.tasks);
        level.tasks.reset();
        std::vector<Handed> handed = std::move(level.handed);
        level.handed.clear();
        for (Handed& folder : handed) {
          try {
            trees_.RemoveFolder(*from_, folder.name);
            common_->removedAny = true;
          } catch (const Failure& failure) {
            if (failure.Number() != err::kPathFileAccess || folder.round >= kFlipRetries) throw;
            level.folders.push_back(Pending{std::move(folder.name), folder.round + 1});
          }
        }
        if (!level.folders.empty()) continue;
      }
      if (level.made) trees_.FinishFolder(*from_, *at_, true);
      if (stack_.size() == 1) {
        stack_.clear();
        return;
      }
      Level done = std::move(stack_.back());
      stack_.pop_back();
      prefix_.resize(stack_.back().prefix);
      from_ = Up(trees_, *from_, stack_.back().source);
      at_ = Up(trees_, *at_, stack_.back().copy);
      try {
        trees_.RemoveFolder(*from_, done.name);
        common_->removedAny = true;
      } catch (const Failure& failure) {
        // Filled again meanwhile: gone through once more.
        if (failure.Number() != err::kPathFileAccess || done.round >= kFlipRetries) throw;
        stack_.back().folders.push_back(Pending{std::move(done.name), done.round + 1});
      }
    }
  }

  // Hands the folder `from` (the entry `next` of the level's folder) and
  // its copy `at` to another thread; false, both left as they were, where
  // they are the caller's to walk.
  bool HandOut(Level& level, Handle& from, Handle& at, bool made, const Pending& next) {
    struct Task {
      Drain walk;
      Handle from;
      Handle at;
      bool made;
      void operator()() {
        walk.from_ = std::move(from);
        walk.at_ = std::move(at);
        walk.Walk(made);
      }
    };
    if (!level.tasks) level.tasks = std::make_shared<Pool::Group>();
    level.handed.reserve(level.handed.size() + 1);
    Task task{Drain(*this, prefix_ + next.name + '/'), std::move(from), std::move(at), made};
    if (!pool_->Offer(level.tasks, task)) {
      from = std::move(task.from);
      at = std::move(task.at);
      return false;
    }
    level.handed.push_back(Handed{next.name, next.round});
    return true;
  }

  void Enter(bool made, std::string name, int round) {
    items_.clear();
    trees_.Read(*from_, items_);
    pool_->Saw(items_.size());
    Level level{trees_.Identity(*from_),
                trees_.Identity(*at_),
                made,
                prefix_.size(),
                std::move(name),
                round,
                {},
                nullptr,
                {}};
    stack_.push_back(std::move(level));
    for (Entry& item : items_) {
      pool_->Check();
      if (item.kind == EntryKind::kFolder) {
        stack_.back().folders.push_back(Pending{std::move(item.name), 0});
      } else {
        DrainEntry(item.name);
      }
    }
  }

  // Removes the entry `name` (no folder) of the source where the copy
  // holds it as it is; copies it first where it does not.
  void DrainEntry(const std::string& name) {
    const std::string path = prefix_ + name;
    for (int attempt = 0; attempt < kFlipRetries; ++attempt) {
      FileStamp now;
      if (!trees_.Stamp(*from_, name, now)) {
        EntryKind kind;
        if (!KindOf(trees_, *from_, name, kind)) return;  // gone
        if (kind == EntryKind::kFolder) {
          stack_.back().folders.push_back(Pending{name, 0});
          return;
        }
        continue;
      }
      bool known = false;
      FileStamp copiedAs;
      {
        const std::lock_guard<std::mutex> lock(common_->mutex);
        if (const auto it = record_.find(path); it != record_.end()) {
          known = true;
          copiedAs = it->second;
        }
      }
      if (known && copiedAs == now) {
        if (!trees_.Remove(*from_, name, true)) continue;  // a folder now
        common_->removedAny = true;
        return;
      }
      // Added or changed since its folder was copied.
      const bool replace = known;
      EntryKind kind;
      if (!KindOf(trees_, *from_, name, kind)) return;
      FileStamp read;
      if (kind == EntryKind::kFile) {
        CopiedFile copied;
        if (trees_.CopyFile(*from_, name, *at_, name, TreeCopy(replace, true, true), copied) !=
            CopyOutcome::kCopied) {
          continue;
        }
        read = copied.source;
      } else if (kind == EntryKind::kLink) {
        if (!trees_.CopyLink(*from_, name, *at_, name, replace, true, read)) continue;
      } else if (kind == EntryKind::kOther) {
        Raise(err::kFileNotFound);  // only files are copied, never a pipe or a device
      } else {
        continue;
      }
      const std::lock_guard<std::mutex> lock(common_->mutex);
      record_[path] = read;
    }
    Raise(err::kPathFileAccess);  // changing all the time
  }

  FolderOps& trees_;
  CopyRecord& record_;
  std::unique_ptr<Common> own_;  // the top walk's
  Common* common_;
  Pool* pool_ = nullptr;
  Handle from_;
  Handle at_;
  std::string prefix_;
  std::vector<Level> stack_;
  std::vector<Entry> items_;
};

// The walk that sums the bytes of the regular files of a tree. One level
// per folder on the way down: its identity and the names of its folders
// still to go. Besides the folder it is in, it keeps the one it came down
// from, so that the way back from a folder without folders (most of them)
// opens nothing. Past the pool's threshold a folder it is about to go down
// into may go to another thread, whose sum is added when it is done.
class Measure {
 public:
  explicit Measure(FolderOps& trees, Pool* pool = nullptr) : trees_(trees), pool_(pool) {}

  std::int64_t Run(Handle top) {
    if (pool_) return Sum(std::move(top));
    Pool pool(trees_);
    pool_ = &pool;
    return pool.Run([&] { return Sum(std::move(top)); });
  }

 private:
  struct Level {
    FolderIdentity id;
    std::vector<std::string> folders;
    std::shared_ptr<Pool::Group> tasks;
    std::vector<std::shared_ptr<std::int64_t>> sums;
  };

  std::int64_t Sum(Handle top) {
    at_ = std::move(top);
    Enter();
    while (!stack_.empty()) {
      pool_->Check();
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        const std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        // A folder swapped for a link or a file meanwhile is passed over,
        // and so is the root of a mount: another file system's bytes.
        if (Handle child = trees_.OpenChild(*at_, next, Follow::kNever);
            child && !trees_.MountRoot(*child)) {
          if (!level.folders.empty() && HandOut(level, child)) continue;
          above_ = std::move(at_);
          at_ = std::move(child);
          Enter();
        }
        continue;
      }
      if (level.tasks) {
        pool_->Wait(*level.tasks);
        for (const auto& sum : level.sums) Add(*sum);
      }
      stack_.pop_back();
      if (stack_.empty()) break;
      at_ = above_ ? std::move(above_) : Up(trees_, *at_, stack_.back().id);
    }
    return total_;
  }

  // Hands the folder `child` to another thread to be summed; false,
  // `child` left as it was, where it is the caller's to walk.
  bool HandOut(Level& level, Handle& child) {
    struct Task {
      FolderOps* trees;
      Pool* pool;
      Handle folder;
      std::shared_ptr<std::int64_t> sum;
      void operator()() { *sum = Measure(*trees, pool).Run(std::move(folder)); }
    };
    if (!level.tasks) level.tasks = std::make_shared<Pool::Group>();
    auto sum = std::make_shared<std::int64_t>(0);
    Task task{&trees_, pool_, std::move(child), sum};
    if (!pool_->Offer(level.tasks, task)) {
      child = std::move(task.folder);
      return false;
    }
    level.sums.push_back(std::move(sum));
    return true;
  }

  void Add(std::int64_t bytes) {
    if (__builtin_add_overflow(total_, bytes, &total_)) Raise(err::kOverflow);
  }

  // Adds the files of the folder the walk is in to the total and keeps the
  // names of its folders for later.
  void Enter() {
    items_.clear();
    trees_.Read(*at_, items_);
    pool_->Saw(items_.size());
    Level level{trees_.Identity(*at_), {}, nullptr, {}};
    for (Entry& item : items_) {
      if (item.kind == EntryKind::kFolder) {
        level.folders.push_back(std::move(item.name));
        continue;
      }
      // A link, a pipe, a device: no bytes of the tree.
      if (item.kind != EntryKind::kFile) continue;
      std::int64_t bytes = item.size;
      if (bytes < 0 && !trees_.FileSize(*at_, item.name, bytes)) continue;  // gone meanwhile
      Add(bytes);
    }
    stack_.push_back(std::move(level));
  }

  FolderOps& trees_;
  Pool* pool_;
  Handle at_;
  Handle above_;  // the folder at_ was opened from, while it is still open
  std::vector<Level> stack_;
  std::vector<Entry> items_;
  std::int64_t total_ = 0;
};

// The folders an operation takes from its source text: the one named, or
// every folder of its parent that the wildcard of the last component
// matches. The parent is opened once; every name is reached through it.
struct Sources {
  Handle holder;
  std::string parent;  // the holder's full path
  std::vector<std::string> names;
  bool wildcard = false;
};

// Whether the link `name` of the folder `parent` leads to a folder: a look
// through it, as FolderExists looks; nothing is done through the link.
bool LeadsToFolder(Primitives& system, const std::string& parent, const std::string& name) {
  return system.Probe(JoinPath(system.Syntax(), parent, name)) == EntryKind::kFolder;
}

Sources ResolveSources(Primitives& system, FolderOps& trees, const std::string& text,
                       bool wildcards) {
  const Location path = LocateOrRaise(system, text, err::kPathNotFound);
  if (system.IsRoot(path.full)) Raise(err::kPermissionDenied);
  std::string name = LastComponent(system.Syntax(), path.full);
  Sources sources;
  sources.parent = system.ParentOf(path.full);
  sources.holder = system.Open(sources.parent, Access::kEntries);
  sources.wildcard = wildcards && !path.folderOnly && HasWildcard(name);
  if (sources.wildcard) {
    sources.names = trees.List(*sources.holder, EntryKind::kFolder, name, Follow::kNever);
    if (sources.names.empty()) Raise(err::kPathNotFound);
    return sources;
  }
  sources.names.push_back(std::move(name));
  return sources;
}

// Where the copies or moves of an operation go: into an existing folder
// under each source's own name, or, for one source not written as a
// folder, at the destination's own path.
struct Target {
  Handle folder;
  std::string name;  // empty: each source keeps its own name
  const std::string& For(const std::string& source) const { return name.empty() ? source : name; }
};

Target ResolveTarget(Primitives& system, const std::string& text, bool wildcard) {
  const Location path = LocateOrRaise(system, text, err::kBadFileName);
  Target target;
  if (wildcard || path.folderOnly || system.IsRoot(path.full)) {
    target.folder = system.Open(path.full, Access::kEntries);
    return target;
  }
  target.folder = system.Open(system.ParentOf(path.full), Access::kEntries);
  target.name = LastComponent(system.Syntax(), path.full);
  return target;
}

// Deletes the copy that a move across file systems left unfinished; its
// own failure gives way to the one that stopped the move.
void DiscardCopy(FolderOps& trees, FolderHandle& folder, const std::string& name) noexcept {
  try {
    EntryKind kind;
    if (KindOf(trees, folder, name, kind)) Deletion(trees, true).Run(folder, name);
  } catch (...) {
  }
}

// The folder `name` of `holder` that a move takes, checked before
// anything is moved: a final link moves as the link (one that leads to a
// folder), a folder must not hold the destination `to` nor be the root of
// a mount.
EntryKind CheckMove(Primitives& system, FolderOps& trees, const Sources& sources,
                    const std::string& name, FolderHandle& to, const std::string& toName) {
  FolderHandle& holder = *sources.holder;
  EntryKind kind;
  if (!KindOf(trees, holder, name, kind)) Raise(err::kPathNotFound);
  if (kind == EntryKind::kLink) {
    if (!LeadsToFolder(system, sources.parent, name)) Raise(err::kPathNotFound);
  } else if (kind != EntryKind::kFolder) {
    Raise(err::kPathNotFound);
  }
  if (EntryKind there; KindOf(trees, to, toName, there)) Raise(err::kFileAlreadyExists);
  if (kind == EntryKind::kLink) return kind;
  Handle source = trees.OpenChild(holder, name, Follow::kNever);
  if (!source) Raise(err::kPathNotFound);
  if (trees.MountRoot(*source)) Raise(err::kPermissionDenied);
  RefuseIntoItself(trees, *source, to);
  return kind;
}

void MoveOne(Primitives& system, FolderOps& trees, const Sources& sources, const std::string& name,
             FolderHandle& to, const std::string& toName) {
  FolderHandle& holder = *sources.holder;
  const EntryKind kind = CheckMove(system, trees, sources, name, to, toName);
  if (trees.Move(holder, name, to, toName, false)) return;

  // Across file systems: the whole tree first, under a name of its own,
  // then its name, and only then does the source go.
  const std::string fresh = trees.FreshName(to);
  CopyRecord record;
  FolderIdentity top;
  Handle copy;
  try {
    if (kind == EntryKind::kLink) {
      FileStamp stamp;
      if (!trees.CopyLink(holder, name, to, fresh, false, true, stamp)) Raise(err::kPathNotFound);
    } else {
      Handle source = trees.OpenChild(holder, name, Follow::kNever);
      if (!source) Raise(err::kPathNotFound);
      Copy walk(trees, false, true, false, &record);
      walk.Run(std::move(source), to, fresh);
      top = walk.Top();
    }
    if (!trees.Move(to, fresh, to, toName, false)) Raise(err::kPathFileAccess);
  } catch (...) {
    DiscardCopy(trees, to, fresh);
    throw;
  }
  if (kind != EntryKind::kLink) {
    // The copy under its name must be the one the walk made.
    copy = trees.OpenChild(to, toName, Follow::kNever);
    if (!copy || !(trees.Identity(*copy) == top)) Raise(err::kPathFileAccess);
  }
  if (kind == EntryKind::kLink) {
    if (!trees.Remove(holder, name, true)) Raise(err::kPathFileAccess);
    return;
  }
  // The source leaves its name in one step before it goes, so that at
  // every moment one of the two names holds the whole tree.
  // (Where it cannot be renamed it is emptied under its own name.)
  const std::string gone = trees.FreshName(holder);
  bool renamed = false;
  try {
    renamed = trees.Move(holder, name, holder, gone, false);
  } catch (...) {
  }
  Drain drain(trees, record);
  try {
    drain.Run(holder, renamed ? gone : name, std::move(copy));
  } catch (...) {
    // A source still whole stays the one place of the tree, as a file
    // whose move fails; otherwise the copy holds the whole tree and what
    // could not go stays at the source. Either way under its own name.
    if (!drain.RemovedAny()) DiscardCopy(trees, to, toName);
    if (renamed) {
      try {
        trees.Move(holder, gone, holder, name, false);
      } catch (...) {
      }
    }
    throw;
  }
}

}  // namespace

std::int64_t MeasureTree(FolderOps& trees, std::unique_ptr<FolderHandle> top) {
  if (!top) Raise(err::kInvalidCall);
  return Measure(trees).Run(std::move(top));
}

void DeleteFolders(Primitives& system, const std::string& path, bool force, bool wildcards) {
  FolderOps& trees = system;
  const Sources sources = ResolveSources(system, trees, path, wildcards);
  bool whole = true;
  for (const std::string& name : sources.names) {
    EntryKind kind;
    if (!KindOf(trees, *sources.holder, name, kind)) Raise(err::kPathNotFound);
    if (kind == EntryKind::kLink) {
      // A link to a folder goes as the link; what it leads to stays.
      if (!LeadsToFolder(system, sources.parent, name)) Raise(err::kPathNotFound);
      if (!trees.Remove(*sources.holder, name, true)) Raise(err::kPathFileAccess);
      continue;
    }
    if (kind != EntryKind::kFolder) Raise(err::kPathNotFound);
    if (!Deletion(trees, force).Run(*sources.holder, name)) whole = false;
  }
  // The roots of mounts stayed, with the folders that hold them.
  if (!whole) Raise(err::kPermissionDenied);
}

void CopyFolders(Primitives& system, const std::string& source, const std::string& destination,
                 bool overwrite, bool wildcards) {
  FolderOps& trees = system;
  const Sources sources = ResolveSources(system, trees, source, wildcards);
  const Target target = ResolveTarget(system, destination, sources.wildcard);
  // Every source is checked before anything is copied, and each once more
  // as its copy begins.
  const auto check = [&](const std::string& name) {
    Handle top = trees.OpenChild(*sources.holder, name, Follow::kTrusted);
    if (!top) Raise(err::kPathNotFound);
    RefuseIntoItself(trees, *top, *target.folder);
    // A folder merged into (perhaps by a link) must not be in the source.
    if (Handle there = trees.OpenChild(*target.folder, target.For(name), Follow::kTrusted)) {
      RefuseIntoItself(trees, *top, *there);
    }
    return top;
  };
  if (sources.names.size() > 1) {
    for (const std::string& name : sources.names) check(name);
  }
  bool whole = true;
  for (const std::string& name : sources.names) {
    Handle top = check(name);
    if (!Copy(trees, overwrite, false, true)
             .Run(std::move(top), *target.folder, target.For(name))) {
      whole = false;
    }
  }
  // The roots of mounts in the source were passed over with what they hold.
  if (!whole) Raise(err::kPermissionDenied);
}

void MoveFolders(Primitives& system, const std::string& source, const std::string& destination,
                 bool wildcards) {
  FolderOps& trees = system;
  const Sources sources = ResolveSources(system, trees, source, wildcards);
  const Target target = ResolveTarget(system, destination, sources.wildcard);
  if (sources.names.size() > 1) {
    for (const std::string& name : sources.names) {
      CheckMove(system, trees, sources, name, *target.folder, target.For(name));
    }
  }
  for (const std::string& name : sources.names) {
    MoveOne(system, trees, sources, name, *target.folder, target.For(name));
  }
}

}  // namespace platform::core

namespace platform::core {

WalkResources FolderOps::ForWalks() {
  return {std::max(1u, std::thread::hardware_concurrency()), 256};
}

}  // namespace platform::core
