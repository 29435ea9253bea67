#include "platform/core/Trees.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/core/Component.h"

namespace platform::core {
namespace {

// How often an entry that flips between a folder and something else is
// tried again before the walk gives up on it.
constexpr int kFlipRetries = 16;

using Handle = std::unique_ptr<TreeFolder>;

Location LocateOrRaise(Primitives& system, const std::string& text, std::int32_t empty) {
  if (text.empty()) Raise(empty);
  Location location;
  if (const std::int32_t failure = system.Locate(text, location)) Raise(failure);
  return location;
}

// Goes from `at` up to its parent, which must be the folder `expected`
// that the walk came down from; 75 where it is not (the folder was moved
// while the walk was in it).
Handle Up(TreePrimitives& trees, TreeFolder& at, const FolderIdentity& expected) {
  Handle parent = trees.Parent(at);
  if (!(trees.Identity(*parent) == expected)) Raise(err::kPathFileAccess);
  return parent;
}

// Refuses with 5 a destination folder `into` that is the folder `source`
// or lies below it, decided by the identities of the open folders from
// `into` up to the root.
void RefuseIntoItself(TreePrimitives& trees, TreeFolder& source, TreeFolder& into) {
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
  Deletion(TreePrimitives& trees, bool force) : trees_(trees), force_(force) {}

  void Run(TreeFolder& holder, const std::string& name) {
    Handle top = trees_.Child(holder, name);
    if (!top) {
      // It stopped being a folder since it was looked at: it goes as what
      // it is now, as every entry of the tree would.
      if (!trees_.Remove(holder, name)) Raise(err::kPathFileAccess);
      return;
    }
    at_ = std::move(top);
    Enter(std::string());
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        if (Handle child = ChildOrRemove(*at_, next)) {
          at_ = std::move(child);
          Enter(std::move(next));
        }
        continue;
      }
      if (stack_.size() == 1) break;
      const std::string done = std::move(level.name);
      stack_.pop_back();
      at_ = Up(trees_, *at_, stack_.back().id);
      trees_.RemoveFolder(*at_, done);
    }
    at_.reset();
    stack_.clear();
    trees_.RemoveFolder(holder, name);
  }

 private:
  struct Level {
    FolderIdentity id;
    std::string name;
    std::vector<std::string> folders;
  };

  // Removes what is not a folder in the folder the walk is in and keeps
  // the names of its folders for later.
  void Enter(std::string name) {
    items_.clear();
    trees_.Read(*at_, items_);
    Level level{trees_.Identity(*at_), std::move(name), {}};
    for (TreeItem& item : items_) {
      if (item.kind == TreeKind::kFolder) {
        level.folders.push_back(std::move(item.name));
        continue;
      }
      if (!force_ && item.kind == TreeKind::kFile && trees_.ReadOnly(*at_, item.name)) {
        Raise(err::kPermissionDenied);
      }
      if (!trees_.Remove(*at_, item.name)) level.folders.push_back(std::move(item.name));
    }
    stack_.push_back(std::move(level));
  }

  // The folder `name` of `folder` opened; where it is no folder any more
  // (swapped for a link, say) it is removed as what it is and null comes
  // back.
  Handle ChildOrRemove(TreeFolder& folder, const std::string& name) {
    for (int attempt = 0; attempt < kFlipRetries; ++attempt) {
      if (Handle child = trees_.Child(folder, name)) return child;
      if (trees_.Remove(folder, name)) return nullptr;
    }
    Raise(err::kPathFileAccess);
  }

  TreePrimitives& trees_;
  const bool force_;
  Handle at_;
  std::vector<Level> stack_;
  std::vector<TreeItem> items_;
};

// The walk that copies the folder `source` into the folder `to` under
// `toName`, made there or merged into. Two open folders, one per tree,
// moving down and up together.
class Copy {
 public:
  Copy(TreePrimitives& trees, bool overwrite, bool keepOwner, bool merge)
      : trees_(trees), overwrite_(overwrite), keepOwner_(keepOwner), merge_(merge) {}

  void Run(Handle source, TreeFolder& to, const std::string& toName) {
    bool made = false;
    // An existing top is merged into, also where a trusted link leads to it.
    Handle top = merge_ ? trees_.OpenTop(to, toName) : nullptr;
    if (!top) top = Target(to, toName, made);
    from_ = std::move(source);
    at_ = std::move(top);
    Enter(made);
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        Handle child = trees_.Child(*from_, next);
        if (!child) {
          CopyEntry(next);  // no folder any more: copied as what it is now
          continue;
        }
        bool childMade = false;
        Handle target = Target(*at_, next, childMade);
        from_ = std::move(child);
        at_ = std::move(target);
        Enter(childMade);
        continue;
      }
      if (level.made) trees_.FinishFolder(*from_, *at_, keepOwner_);
      if (stack_.size() == 1) break;
      stack_.pop_back();
      from_ = Up(trees_, *from_, stack_.back().source);
      at_ = Up(trees_, *at_, stack_.back().copy);
    }
  }

 private:
  struct Level {
    FolderIdentity source;
    FolderIdentity copy;
    bool made = false;
    std::vector<std::string> folders;
  };

  // The folder `name` of `to` that receives a copy: made where it is
  // missing, merged into where it is a folder (for the top only where a
  // merge is allowed), 58 for anything else.
  Handle Target(TreeFolder& to, const std::string& name, bool& made) {
    TreeKind kind;
    if (trees_.KindOf(to, name, kind)) {
      if (kind != TreeKind::kFolder || (stack_.empty() && !merge_)) {
        Raise(err::kFileAlreadyExists);
      }
    } else {
      trees_.MakeFolder(to, name);
      made = true;
    }
    Handle target = trees_.Child(to, name);
    if (!target) Raise(err::kPathFileAccess);  // swapped since it was made or looked at
    return target;
  }

  // Copies what is not a folder in the source folder the walk is in and
  // keeps the names of its folders for later.
  void Enter(bool made) {
    items_.clear();
    trees_.Read(*from_, items_);
    Level level{trees_.Identity(*from_), trees_.Identity(*at_), made, {}};
    // In a folder the walk made there is nothing to replace: a name that
    // turns up there meanwhile is not the copy's to replace either.
    const bool replace = overwrite_ && !made;
    for (TreeItem& item : items_) {
      if (item.kind == TreeKind::kFolder) {
        level.folders.push_back(std::move(item.name));
      } else {
        CopyOne(item.kind, item.name, replace);
      }
    }
    stack_.push_back(std::move(level));
  }

  // Copies the entry `name` of the source folder as what it is now.
  void CopyEntry(const std::string& name) {
    TreeKind kind;
    if (!trees_.KindOf(*from_, name, kind)) return;  // gone
    CopyOne(kind, name, overwrite_ && !stack_.back().made);
  }

  // Copies the entry `name` (no folder) as what it is: an entry that is
  // something else by the time it is copied is copied as that, one that
  // went away meanwhile is passed over.
  void CopyOne(TreeKind kind, const std::string& name, bool replace) {
    for (int attempt = 0; attempt < kFlipRetries; ++attempt) {
      switch (kind) {
        case TreeKind::kFile:
          if (trees_.CopyFile(*from_, name, *at_, name, replace, keepOwner_)) return;
          break;
        case TreeKind::kLink:
          if (trees_.CopyLink(*from_, name, *at_, name, replace, keepOwner_)) return;
          break;
        case TreeKind::kFolder:
          Raise(err::kPathFileAccess);  // a folder where the listing had none
        case TreeKind::kOther:
          Raise(err::kFileNotFound);  // only files are copied, never a pipe or a device
      }
      if (!trees_.KindOf(*from_, name, kind)) return;
    }
    Raise(err::kPathFileAccess);
  }

  TreePrimitives& trees_;
  const bool overwrite_;
  const bool keepOwner_;
  const bool merge_;
  Handle from_;
  Handle at_;
  std::vector<Level> stack_;
  std::vector<TreeItem> items_;
};

// The walk that sums the bytes of the regular files of a tree. One level
// per folder on the way down: its identity and the names of its folders
// still to go. Besides the folder it is in, it keeps the one it came down
// from, so that the way back from a folder without folders (most of them)
// opens nothing.
class Measure {
 public:
  explicit Measure(TreePrimitives& trees) : trees_(trees) {}

  std::int64_t Run(Handle top) {
    at_ = std::move(top);
    Enter();
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (!level.folders.empty()) {
        const std::string next = std::move(level.folders.back());
        level.folders.pop_back();
        // A folder swapped for a link or a file meanwhile is passed over.
        if (Handle child = trees_.Child(*at_, next)) {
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
    for (TreeItem& item : items_) {
      if (item.kind == TreeKind::kFolder) {
        level.folders.push_back(std::move(item.name));
        continue;
      }
      if (item.kind != TreeKind::kFile) continue;  // a link, a pipe, a device: no bytes of the tree
      std::int64_t bytes = item.size;
      if (bytes < 0 && !trees_.FileSize(*at_, item.name, bytes)) continue;  // gone meanwhile
      if (__builtin_add_overflow(total_, bytes, &total_)) Raise(err::kOverflow);
    }
    stack_.push_back(std::move(level));
  }

  TreePrimitives& trees_;
  Handle at_;
  Handle above_;  // the folder at_ was opened from, while it is still open
  std::vector<Level> stack_;
  std::vector<TreeItem> items_;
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
  return system.Probe(JoinPath(system.Syntax(), parent, name)) == Kind::kFolder;
}

Sources ResolveSources(Primitives& system, TreePrimitives& trees, const std::string& text,
                       bool wildcards) {
  const Location path = LocateOrRaise(system, text, err::kPathNotFound);
  if (system.IsRoot(path.full)) Raise(err::kPermissionDenied);
  std::string name = LastComponent(system.Syntax(), path.full);
  Sources sources;
  sources.parent = system.ParentOf(path.full);
  sources.holder = trees.OpenFolder(sources.parent);
  sources.wildcard = wildcards && !path.folderOnly && HasWildcard(name);
  if (sources.wildcard) {
    sources.names = trees.MatchFolders(*sources.holder, name);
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

Target ResolveTarget(Primitives& system, TreePrimitives& trees, const std::string& text,
                     bool wildcard) {
  const Location path = LocateOrRaise(system, text, err::kBadFileName);
  Target target;
  if (wildcard || path.folderOnly || system.IsRoot(path.full)) {
    target.folder = trees.OpenFolder(path.full);
    return target;
  }
  target.folder = trees.OpenFolder(system.ParentOf(path.full));
  target.name = LastComponent(system.Syntax(), path.full);
  return target;
}

// Deletes the copy that a move across file systems left unfinished; its
// own failure gives way to the one that stopped the move.
void DiscardCopy(TreePrimitives& trees, TreeFolder& folder, const std::string& name) noexcept {
  try {
    TreeKind kind;
    if (trees.KindOf(folder, name, kind)) Deletion(trees, true).Run(folder, name);
  } catch (...) {
  }
}

void MoveOne(Primitives& system, TreePrimitives& trees, const Sources& sources,
             const std::string& name, TreeFolder& to, const std::string& toName) {
  TreeFolder& holder = *sources.holder;
  TreeKind kind;
  if (!trees.KindOf(holder, name, kind)) Raise(err::kPathNotFound);
  if (kind == TreeKind::kLink) {
    // A link moves as the link, and only one that leads to a folder.
    if (!LeadsToFolder(system, sources.parent, name)) Raise(err::kPathNotFound);
  } else if (kind != TreeKind::kFolder) {
    Raise(err::kPathNotFound);
  }
  if (TreeKind there; trees.KindOf(to, toName, there)) Raise(err::kFileAlreadyExists);
  if (kind == TreeKind::kFolder) {
    Handle source = trees.Child(holder, name);
    if (!source) Raise(err::kPathNotFound);
    RefuseIntoItself(trees, *source, to);
  }
  if (trees.Rename(holder, name, to, toName)) return;

  // Across file systems: the whole tree first, under a name of its own,
  // then its name, and only then does the source go.
  const std::string fresh = trees.FreshName(to);
  try {
    if (kind == TreeKind::kLink) {
      if (!trees.CopyLink(holder, name, to, fresh, false, true)) Raise(err::kPathNotFound);
    } else {
      Handle source = trees.Child(holder, name);
      if (!source) Raise(err::kPathNotFound);
      Copy(trees, false, true, false).Run(std::move(source), to, fresh);
    }
    if (!trees.Rename(to, fresh, to, toName)) Raise(err::kPathFileAccess);
  } catch (...) {
    DiscardCopy(trees, to, fresh);
    throw;
  }
  if (kind == TreeKind::kLink) {
    if (!trees.Remove(holder, name)) Raise(err::kPathFileAccess);
    return;
  }
  // The source leaves its name in one step before it goes, so that at
  // every moment one of the two names holds the whole tree.
  // (Where it cannot be renamed it is deleted under its own name.)
  const std::string gone = trees.FreshName(holder);
  bool renamed = false;
  try {
    renamed = trees.Rename(holder, name, holder, gone);
  } catch (...) {
  }
  Deletion(trees, true).Run(holder, renamed ? gone : name);
}

}  // namespace

std::int64_t MeasureTree(TreePrimitives& trees, std::unique_ptr<TreeFolder> top) {
  if (!top) Raise(err::kInvalidCall);  // no top: a system without sizes
  return Measure(trees).Run(std::move(top));
}

TreePrimitives& RequireTrees(Primitives& system) {
  TreePrimitives* trees = system.Trees();
  if (!trees) Raise(err::kInvalidCall);
  return *trees;
}

void DeleteFolders(Primitives& system, TreePrimitives& trees, const std::string& path, bool force,
                   bool wildcards) {
  const Sources sources = ResolveSources(system, trees, path, wildcards);
  for (const std::string& name : sources.names) {
    TreeKind kind;
    if (!trees.KindOf(*sources.holder, name, kind)) Raise(err::kPathNotFound);
    if (kind == TreeKind::kLink) {
      // A link to a folder goes as the link; what it leads to stays.
      if (!LeadsToFolder(system, sources.parent, name)) Raise(err::kPathNotFound);
      if (!trees.Remove(*sources.holder, name)) Raise(err::kPathFileAccess);
      continue;
    }
    if (kind != TreeKind::kFolder) Raise(err::kPathNotFound);
    Deletion(trees, force).Run(*sources.holder, name);
  }
}

void CopyFolders(Primitives& system, TreePrimitives& trees, const std::string& source,
                 const std::string& destination, bool overwrite, bool wildcards) {
  const Sources sources = ResolveSources(system, trees, source, wildcards);
  const Target target = ResolveTarget(system, trees, destination, sources.wildcard);
  for (const std::string& name : sources.names) {
    Handle top = trees.OpenTop(*sources.holder, name);
    if (!top) Raise(err::kPathNotFound);
    RefuseIntoItself(trees, *top, *target.folder);
    // A folder merged into (perhaps by a link) must not be in the source.
    if (Handle there = trees.OpenTop(*target.folder, target.For(name))) {
      RefuseIntoItself(trees, *top, *there);
    }
    Copy(trees, overwrite, false, true).Run(std::move(top), *target.folder, target.For(name));
  }
}

void MoveFolders(Primitives& system, TreePrimitives& trees, const std::string& source,
                 const std::string& destination, bool wildcards) {
  const Sources sources = ResolveSources(system, trees, source, wildcards);
  const Target target = ResolveTarget(system, trees, destination, sources.wildcard);
  for (const std::string& name : sources.names) {
    MoveOne(system, trees, sources, name, *target.folder, target.For(name));
  }
}

}  // namespace platform::core
