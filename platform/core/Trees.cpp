#include "platform/core/Trees.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/core/Component.h"

namespace platform::core {
namespace {

// How often an entry that flips between a folder and something else is
// tried again before the walk gives up on it.
constexpr int kFlipRetries = 16;

using Handle = std::unique_ptr<FolderHandle>;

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
// names of its folders still to go.
class Deletion {
 public:
  Deletion(FolderOps& trees, bool force) : trees_(trees), force_(force) {}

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
    at_ = std::move(top);
    Enter(std::string());
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        if (Handle child = ChildOrRemove(*at_, next)) {
          if (trees_.MountRoot(*child)) {
            level.kept = true;  // another file system's: never entered
            continue;
          }
          at_ = std::move(child);
          Enter(std::move(next));
        }
        continue;
      }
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
    if (kept) return false;
    trees_.RemoveFolder(holder, name);
    return true;
  }

 private:
  struct Level {
    FolderIdentity id;
    std::string name;
    std::vector<std::string> folders;
    bool kept = false;  // it holds the root of a mount, so it stays
  };

  // Removes what is not a folder in the folder the walk is in and keeps
  // the names of its folders for later.
  void Enter(std::string name) {
    items_.clear();
    trees_.Read(*at_, items_);
    Level level{trees_.Identity(*at_), std::move(name), {}, false};
    for (Entry& item : items_) {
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
    from_ = std::move(source);
    at_ = std::move(top);
    Enter(made, std::string());
    while (!stack_.empty()) {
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
          whole_ = false;  // another file system's: never entered
          continue;
        }
        const FolderIdentity id = trees_.Identity(*child);
        if (id == into_ || id == intoHolder_) Raise(err::kInvalidCall);
        bool childMade = false;
        Handle target = Target(*at_, next, childMade);
        from_ = std::move(child);
        at_ = std::move(target);
        Enter(childMade, std::move(next));
        continue;
      }
      if (level.made) trees_.FinishFolder(*from_, *at_, keepOwner_);
      if (stack_.size() == 1) break;
      stack_.pop_back();
      prefix_.resize(stack_.back().prefix);
      from_ = Up(trees_, *from_, stack_.back().source);
      at_ = Up(trees_, *at_, stack_.back().copy);
    }
    return whole_;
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
  };
  // The copy made of a file with several names: where it is, below the
  // copy's top, and who the source and the copy were.
  struct Earlier {
    std::string folder;  // "a/b/" below the top, "" for the top
    std::string name;
    FileStamp source;
    FileStamp copy;
  };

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
    Level level{trees_.Identity(*from_), trees_.Identity(*at_), made, prefix_.size(), {}};
    // A move empties every folder of its source afterwards: one the mover
    // may not empty stops it now, before anything of it is copied.
    if (record_ && !trees_.MayEmpty(*from_)) Raise(err::kPermissionDenied);
    // In a folder the walk made there is nothing to replace: a name that
    // turns up there meanwhile is not the copy's to replace either.
    const bool replace = overwrite_ && !made;
    for (Entry& item : items_) {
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
      const NodeKey key{copied.source.device, copied.source.node};
      const auto it = earlier_.find(key);
      if (it != earlier_.end() && it->second.source == copied.source &&
          LinkTo(it->second, name, replace)) {
        Note(name, copied.source);
        return true;
      }
      outcome =
          trees_.CopyFile(*from_, name, *at_, name, TreeCopy(replace, keepOwner_, true), copied);
      if (outcome == CopyOutcome::kCopied) {
        earlier_[NodeKey{copied.source.device, copied.source.node}] =
            Earlier{prefix_, name, copied.source, copied.copy};
      }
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
  bool whole_ = true;
  Handle from_;
  Handle at_;
  std::string prefix_;  // the path of the folder the walk is in, below the top: "a/b/"
  std::vector<Level> stack_;
  std::vector<Entry> items_;
  std::unordered_map<NodeKey, Earlier, NodeKeyHash> earlier_;
};

// The removal of the source of a move across file systems, once its copy
// is named: an entry of the source goes only where the record says the
// copy holds it unchanged (same stamp); one added or changed since its
// folder was copied is copied now (over the copy's older one), then goes.
// A folder that is filled again while the walk empties it is gone through
// anew. Two open folders, one per tree, as the copy.
class Drain {
 public:
  Drain(FolderOps& trees, CopyRecord& record) : trees_(trees), record_(record) {}

  // Empties and removes the folder `name` of `holder` (the source, under
  // the name it went to) into the copy `copy`.
  void Run(FolderHandle& holder, const std::string& name, Handle copy) {
    const FolderIdentity copyTop = trees_.Identity(*copy);
    for (int round = 0;; ++round) {
      Handle top = trees_.OpenChild(holder, name, Follow::kNever);
      if (!top) Raise(err::kPathFileAccess);
      from_ = std::move(top);
      at_ = std::move(copy);
      Walk();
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
  }

  // Whether an entry of the source is gone: until then the source is whole.
  bool RemovedAny() const noexcept { return removedAny_; }

 private:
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
  };

  // Empties the folder from_ (into at_) with everything below it, and
  // leaves both where they started.
  void Walk() {
    prefix_.clear();
    Enter(false, std::string(), 0);
    while (!stack_.empty()) {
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
        from_ = std::move(child);
        at_ = std::move(target);
        prefix_ += next.name;
        prefix_ += '/';
        Enter(made, std::move(next.name), next.round);
        continue;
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
        removedAny_ = true;
      } catch (const Failure& failure) {
        // Filled again meanwhile: gone through once more.
        if (failure.Number() != err::kPathFileAccess || done.round >= kFlipRetries) throw;
        stack_.back().folders.push_back(Pending{std::move(done.name), done.round + 1});
      }
    }
  }

  void Enter(bool made, std::string name, int round) {
    items_.clear();
    trees_.Read(*from_, items_);
    Level level{trees_.Identity(*from_),
                trees_.Identity(*at_),
                made,
                prefix_.size(),
                std::move(name),
                round,
                {}};
    stack_.push_back(std::move(level));
    for (Entry& item : items_) {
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
      const auto it = record_.find(path);
      if (it != record_.end() && it->second == now) {
        if (!trees_.Remove(*from_, name, true)) continue;  // a folder now
        removedAny_ = true;
        return;
      }
      // Added or changed since its folder was copied.
      const bool replace = it != record_.end();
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
      record_[path] = read;
    }
    Raise(err::kPathFileAccess);  // changing all the time
  }

  FolderOps& trees_;
  CopyRecord& record_;
  bool removedAny_ = false;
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
// opens nothing.
class Measure {
 public:
  explicit Measure(FolderOps& trees) : trees_(trees) {}

  std::int64_t Run(Handle top) {
    at_ = std::move(top);
    Enter();
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        const std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        // A folder swapped for a link or a file meanwhile is passed over,
        // and so is the root of a mount: another file system's bytes.
        if (Handle child = trees_.OpenChild(*at_, next, Follow::kNever);
            child && !trees_.MountRoot(*child)) {
          above_ = std::move(at_);
          at_ = std::move(child);
          Enter();
        }
        continue;
      }
      stack_.pop_back();
      if (stack_.empty()) break;
      at_ = above_ ? std::move(above_) : Up(trees_, *at_, stack_.back().id);
    }
    return total_;
  }

 private:
  struct Level {
    FolderIdentity id;
    std::vector<std::string> folders;
  };

  // Adds the files of the folder the walk is in to the total and keeps the
  // names of its folders for later.
  void Enter() {
    items_.clear();
    trees_.Read(*at_, items_);
    Level level{trees_.Identity(*at_), {}};
    for (Entry& item : items_) {
      if (item.kind == EntryKind::kFolder) {
        level.folders.push_back(std::move(item.name));
        continue;
      }
      // A link, a pipe, a device: no bytes of the tree.
      if (item.kind != EntryKind::kFile) continue;
      std::int64_t bytes = item.size;
      if (bytes < 0 && !trees_.FileSize(*at_, item.name, bytes)) continue;  // gone meanwhile
      if (__builtin_add_overflow(total_, bytes, &total_)) Raise(err::kOverflow);
    }
    stack_.push_back(std::move(level));
  }

  FolderOps& trees_;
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
