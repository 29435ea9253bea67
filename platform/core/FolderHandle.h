/// \file
/// Folders held open, and what a system does relative to one: the one
/// folder type of the seam between the component's behaviour and a system.
///
/// A FolderHandle is a folder opened once: the entries an operation reaches
/// through it stay those of that folder, whatever happens to its path
/// afterwards. Each system derives its own (POSIX: a descriptor and the
/// place checked for it; Win32: a handle; in memory: the tree's node).
///
/// The walks over trees (Trees.h) hold one handle per tree and move it
/// down by OpenChild and up by Parent: no descriptor and no C++ frame per
/// level. They compare the Identity of the folder reached on the way up
/// with the one recorded on the way down, so a folder moved elsewhere
/// during the walk stops them (75) instead of leading them into another
/// tree.
///
/// Paths given here are full paths in the component's syntax, as Locate
/// made them (UTF-8; a Win32 implementation converts them to UTF-16 in one
/// place). A member throws platform::Failure with the component's numbers
/// unless it says otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ByteChannel.h"
#include "platform/core/Looking.h"
#include "zk_platform_export.h"

namespace platform::core {

/// A folder opened once. What it holds is the system's own.
class ZK_PLATFORM_EXPORT FolderHandle {
 public:
  virtual ~FolderHandle() = default;
};

/// What a folder is opened for.
enum class Access {
  kRead,     ///< to list it for a reader (Files, SubFolders, Size): links on
             ///< the way followed as any reader follows them
  kEntries,  ///< to act on its entries by name (copy, move, delete, make):
             ///< the path resolved by the system's trust rule for links
  kList,     ///< to act on its entries and to list them (wildcards)
};

/// How a final link is taken.
enum class Follow {
  kNever,    ///< never followed: a link is a link (kLink)
  kTrusted,  ///< followed only as the system's trust rule allows (else 70)
  kLinks,    ///< followed as any reader follows it: for looks only
};

/// One entry of a folder.
struct Entry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  /// The bytes of a kFile where the read learnt them on the way (a system
  /// that looks at the entry anyway, or keeps its sizes with its names);
  /// -1 where it did not, and for any other kind.
  std::int64_t size = -1;
};

/// Who a folder is: equal identities are the same folder.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const FolderIdentity&) const = default;
};

/// Who a file (or a link) is and what it held when it was looked at: two
/// equal stamps of one name say that the entry was not changed in between,
/// as far as the file system's clock and sizes tell.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  std::int64_t size = -1;
  std::int64_t modified = 0;  ///< the last change of the data, in the system's own unit
  std::uint32_t names = 1;    ///< the entry's names (hard links) on its file system
  bool operator==(const FileStamp& other) const noexcept {
    return device == other.device && node == other.node && size == other.size &&
           modified == other.modified;
  }
};

/// What CopyFile did.
enum class CopyOutcome {
  kCopied,         ///< the copy is in place
  kNoFile,         ///< nothing made: the name is no regular file (any more)
  kHasOtherNames,  ///< nothing made: the file has other names and they were not asked for
};

/// What CopyFile learnt of the file it copied and of the copy.
struct CopiedFile {
  FileStamp source;  ///< the source as it was read (also for kHasOtherNames)
  FileStamp copy;    ///< the copy made (kCopied of a file with other names)
};

/// How CopyFile copies.
struct CopyRules {
  bool overwrite = false;      ///< an existing file is replaced (else 58)
  bool keepOwner = false;      ///< the copy gets the source's owner, where the caller may give it
  bool otherNamesToo = false;  ///< a file with other names (hard links) is copied too
  /// The name may be a link to a regular file, followed (CopyFile of the
  /// component); without, it must be the regular file itself (a tree's).
  bool throughLink = false;
};

/// What a chain of TryMakeFolder calls remembers, kept by the caller for
/// one chain: the folder made last, by its full path, held open. Empty
/// before the first level is made.
struct MadeFolders {
  std::string full;
  std::unique_ptr<FolderHandle> folder;
};

/// OR'd into OpenFile's ioMode (kForWriting, with create): the file must
/// not be there yet. A name that is there, a link included, is 58; the new
/// file is made without following a link.
inline constexpr std::int32_t kNewFileOnly = 0x10000;

/// What the walks over trees may use to share a tree's work among threads.
struct WalkResources {
  /// The cores the process may run on.
  unsigned cores = 1;
  /// The folder handles the walks of one operation may hold open at once
  /// beyond those of the serial walk (a worker's walk holds up to 8).
  std::size_t handles = 0;
};

/// How a walk over a tree shares its work among threads (a setting of the
/// component, FolderOps::SetTreeWorkers).
struct TreeWorkers {
  /// The threads that walk at once, the caller's included: 1 is the serial
  /// walk; 0 one per core the process may use (WalkResources::cores).
  unsigned count = 0;
  /// The entries a walk sees before it hands folders to other threads: a
  /// tree smaller than this is walked by the caller's thread alone.
  std::size_t from = 2048;
};

class ZK_PLATFORM_EXPORT FolderOps {
 public:
  virtual ~FolderOps() = default;

  /// @{ Walks across cores. Every member of the primitives may be called
  /// from several threads at once, each thread on folder handles of its
  /// own (a handle is used by one thread at a time).
  /// What the walks may use (the default: std::thread::hardware_concurrency
  /// cores and 256 handles).
  virtual WalkResources ForWalks();
  /// Fixes how the walks over trees share their work among threads (the
  /// default: one thread per core, once a walk has seen 2048 entries).
  void SetTreeWorkers(const TreeWorkers& workers) noexcept {
    workers_.store(workers.count, std::memory_order_relaxed);
    from_.store(workers.from, std::memory_order_relaxed);
  }
  TreeWorkers GetTreeWorkers() const noexcept {
    return {workers_.load(std::memory_order_relaxed), from_.load(std::memory_order_relaxed)};
  }
  /// @}

  /// @{ Opening folders.
  /// Opens the folder `full` for `access`; a missing folder, or what is no
  /// folder, is 76 (kEntries and kList resolve the path by the system's
  /// trust rule for links: a refused link is 70).
  virtual std::unique_ptr<FolderHandle> Open(const std::string& full, Access access) = 0;
  /// The entry `name` of `holder` opened as a folder, a final link taken
  /// as `follow` says (kTrusted: a refused link is 70); null, having opened
  /// nothing, where it is missing or is (or leads to) no folder.
  virtual std::unique_ptr<FolderHandle> OpenChild(FolderHandle& holder, const std::string& name,
                                                  Follow follow) = 0;
  /// The folder that holds `folder` (by ".."); a root is its own parent.
  virtual std::unique_ptr<FolderHandle> Parent(FolderHandle& folder) = 0;
  /// Who `folder` is.
  virtual FolderIdentity Identity(FolderHandle& folder) = 0;
  /// Whether `folder` is the root of a mount: of another file system, or a
  /// bind mount of a folder of this one. The walks never enter one.
  virtual bool MountRoot(FolderHandle& folder) = 0;
  /// Whether the caller may remove the entries of `folder` (as far as the
  /// system's permissions tell beforehand).
  virtual bool MayEmpty(FolderHandle& folder) = 0;
  /// @}

  /// @{ Reading folders.
  /// The names in `folder` of the entries of `kind`, a link taken as
  /// `follow` says (kLinks: by what it leads to; kNever: a link is kLink),
  /// in the component's order; with a `pattern`, those it matches (the
  /// system's wildcard rules).
  virtual std::vector<std::string> List(FolderHandle& folder, EntryKind kind,
                                        std::string_view pattern, Follow follow) = 0;
  /// The files of `folder` that `pattern` matches, as List gives them
  /// (kLinks), in the order in which the system removes them fastest: the
  /// order of a wildcard delete. By default List's order.
  virtual std::vector<std::string> ListForRemoval(FolderHandle& folder, std::string_view pattern) {
    return List(folder, EntryKind::kFile, pattern, Follow::kLinks);
  }
  /// Every entry of `folder` but "." and "..", links not followed, in the
  /// component's order.
  virtual void Read(FolderHandle& folder, std::vector<Entry>& entries) = 0;
  /// What the entry `name` of `folder` is, a link taken as `follow` says
  /// (kLinks: what it leads to; kNever: kLink); kMissing where it is not
  /// there.
  virtual EntryKind KindOf(FolderHandle& folder, const std::string& name, Follow follow) = 0;
  /// Whether the file `name` of `folder` may go only with force (a link
  /// is never read-only).
  virtual bool ReadOnly(FolderHandle& folder, const std::string& name) = 0;
  /// The stamp of the entry `name` of `folder` (a file or a link, not
  /// followed); false where it is missing or is a folder.
  virtual bool Stamp(FolderHandle& folder, const std::string& name, FileStamp& stamp) = 0;
  /// The bytes of the regular file `name` of `folder`, never through a
  /// link; false where it is gone or is no regular file (any more).
  virtual bool FileSize(FolderHandle& folder, const std::string& name, std::int64_t& bytes) = 0;
  /// A name that no entry of `folder` has, for a copy that is not whole
  /// yet.
  virtual std::string FreshName(FolderHandle& folder) = 0;
  /// @}

  /// @{ Changes, each by name in an open folder.
  /// Removes the entry `name` of `folder`, which is no folder (a link goes
  /// as the link); false, having removed nothing, where it is a folder now.
  /// A missing entry counts as removed. With `force` the system also
  /// clears what stops the removal of a read-only file, where it has such
  /// a thing (Windows).
  virtual bool Remove(FolderHandle& folder, const std::string& name, bool force) = 0;
  /// Removes the empty folder `name` of `folder`.
  virtual void RemoveFolder(FolderHandle& folder, const std::string& name) = 0;
  /// Makes the folder `name` in `folder`; 58 where the name is there. With
  /// `forCopy` it is open to its maker alone until FinishFolder; else it
  /// gets the system's default permissions.
  virtual void MakeChild(FolderHandle& folder, const std::string& name, bool forCopy) = 0;
  /// Makes the one folder `full` (its parent must be there): 0, or the
  /// failure number (58 for what is there already, 76 for a missing parent,
  /// ...). `made` is what the chain this level belongs to made before
  /// (kept by the caller; empty for a level on its own): where the parent
  /// of `full` is the folder made last, the level is made in the held
  /// folder, no path resolved again. Never throws.
  virtual std::int32_t TryMakeFolder(const std::string& full, MadeFolders& made) noexcept = 0;
  /// Gives the folder `copy` what a copy keeps of the folder `original`:
  /// its permissions, its times, and with `keepOwner` its owner.
  virtual void FinishFolder(FolderHandle& original, FolderHandle& copy, bool keepOwner) = 0;
  /// Copies the file `name` of `from` to `toName` of `to`: whole or absent,
  /// holes kept, an existing file replaced only with `rules.overwrite`
  /// (else 58). With `rules.throughLink` the name may be a link to a
  /// regular file, followed, and a destination that is the source itself,
  /// by any name, is 70; without, it must be the regular file itself. A
  /// file with other names (hard links) is copied only with
  /// `rules.otherNamesToo`; without it kHasOtherNames comes back, having
  /// made nothing, so that a walk can link the name to the copy it made of
  /// another one (Link). kNoFile, having made nothing, where `name` is no
  /// regular file (any more): gone, or swapped for something else.
  /// `copied` tells what was read and made.
  virtual CopyOutcome CopyFile(FolderHandle& from, const std::string& name, FolderHandle& to,
                               const std::string& toName, const CopyRules& rules,
                               CopiedFile& copied) = 0;
  /// Makes `toName` of `to` a link with the target of the link `name` of
  /// `from`; an existing entry replaced only with `overwrite` (else 58),
  /// and only when it is no folder. False, having made nothing, where
  /// `name` is no link (any more). `copied` is the stamp of the link read.
  virtual bool CopyLink(FolderHandle& from, const std::string& name, FolderHandle& to,
                        const std::string& toName, bool overwrite, bool keepOwner,
                        FileStamp& copied) = 0;
  /// Gives the file `name` of `from`, which must still be the file
  /// `expected` (device and node), the further name `toName` in `to` (a
  /// hard link); an existing entry replaced only with `overwrite` (else
  /// 58), and never a folder. False, having made nothing, where `name` is
  /// not that file any more or the system makes no such links.
  virtual bool Link(FolderHandle& from, const std::string& name, const FileStamp& expected,
                    FolderHandle& to, const std::string& toName, bool overwrite) = 0;
  /// Moves `name` of `from` to `toName` of `to`, never replacing (58).
  /// With `acrossFileSystems` it is a file (a link moves as the link) and
  /// a move to another file system copies it there, whole before the
  /// source goes: true. Without, false comes back, having changed nothing,
  /// where the two are on different file systems.
  virtual bool Move(FolderHandle& from, const std::string& name, FolderHandle& to,
                    const std::string& toName, bool acrossFileSystems) = 0;
  /// Opens the file `full` for a text stream in `ioMode` (iomode, with
  /// kNewFileOnly), making it when it is missing and `create` is true;
  /// kForWriting empties it. Only regular files: a folder is 70; a pipe, a
  /// socket or a device 53.
  virtual std::unique_ptr<ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                                bool create) = 0;
  /// @}

 private:
  std::atomic<unsigned> workers_{TreeWorkers{}.count};
  std::atomic<std::size_t> from_{TreeWorkers{}.from};
};

}  // namespace platform::core
