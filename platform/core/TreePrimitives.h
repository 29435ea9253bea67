/// \file
/// What the walk over a tree (Trees.h: DeleteFolder, CopyFolder,
/// MoveFolder, MeasureTree) needs of a system, beside Primitives: folders opened one at
/// a time, each relative to the one before it and never through a link,
/// and the changes made by name in an open folder.
///
/// The walk holds one TreeFolder per tree it works on (the source and, for
/// a copy, the destination) and moves it down by Child and up by Parent: no
/// descriptor and no C++ frame per level. It records the identity of every
/// folder on the way down and compares it with what Parent reaches on the
/// way up, so a folder moved elsewhere during the walk stops it (75)
/// instead of leading it into another tree.
///
/// Paths given here are full paths in the component's syntax, as Locate
/// made them. A member throws platform::Failure with the component's
/// numbers unless it says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk_platform_export.h"

namespace platform::core {

/// One folder held open by the walk: its entries stay those of that folder,
/// whatever happens to its path. What it holds is the primitives' own.
class ZK_PLATFORM_EXPORT TreeFolder {
 public:
  virtual ~TreeFolder() = default;
};

/// Who a folder is: equal identities are the same folder.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const FolderIdentity&) const = default;
};

/// What an entry is, itself: a link is a link, not what it leads to.
enum class TreeKind {
  kFile,    ///< a regular file
  kFolder,  ///< a folder
  kLink,    ///< a symbolic link (or a reparse point), never followed
  kOther,   ///< a pipe, a socket, a device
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

/// One entry of a folder, as the walk sees it.
struct TreeItem {
  std::string name;
  TreeKind kind = TreeKind::kOther;
  /// The bytes of a kFile where Read learnt them on the way (a system that
  /// looks at the entry anyway, or keeps its sizes with its names); -1
  /// where it did not, and for any other kind.
  std::int64_t size = -1;
};

class ZK_PLATFORM_EXPORT TreePrimitives {
 public:
  virtual ~TreePrimitives() = default;

  /// @{ The top of an operation, reached through the system's resolver and
  /// its trust rule for links.
  /// Opens the folder `full`, every component of it resolved by the trust
  /// rule (a refused link is 70); a missing folder, or what is no folder,
  /// is 76.
  virtual std::unique_ptr<TreeFolder> OpenFolder(const std::string& full) = 0;
  /// The entry `name` of `holder` opened as a folder, a final link followed
  /// only as the trust rule allows (70); null, having opened nothing, where
  /// it is missing or leads to no folder.
  virtual std::unique_ptr<TreeFolder> OpenTop(TreeFolder& holder, const std::string& name) = 0;
  /// The names of the folders of `holder` (themselves, not links) that the
  /// wildcard `pattern` matches, in the component's order.
  virtual std::vector<std::string> MatchFolders(TreeFolder& holder, std::string_view pattern) = 0;
  /// What the entry `name` of `holder` is, not following a link; false
  /// where it is missing.
  virtual bool KindOf(TreeFolder& holder, const std::string& name, TreeKind& kind) = 0;
  /// @}

  /// @{ Moving through a tree.
  /// Who `folder` is.
  virtual FolderIdentity Identity(TreeFolder& folder) = 0;
  /// Whether `folder` is the root of a mount: of another file system, or a
  /// bind mount of a folder of this one. The walk never enters one.
  virtual bool MountRoot(TreeFolder& folder) = 0;
  /// The folder entry `name` of `folder`, never through a link; null,
  /// having opened nothing, where it is missing or is no folder (any more).
  virtual std::unique_ptr<TreeFolder> Child(TreeFolder& folder, const std::string& name) = 0;
  /// The folder that holds `folder` (by ".."); a root is its own parent.
  virtual std::unique_ptr<TreeFolder> Parent(TreeFolder& folder) = 0;
  /// Every entry of `folder` but "." and "..", links not followed, in the
  /// component's order.
  virtual void Read(TreeFolder& folder, std::vector<TreeItem>& items) = 0;
  /// @}

  /// @{ Changes, each by name in an open folder, never following a link.
  /// Whether the file `name` of `folder` may go only with force.
  virtual bool ReadOnly(TreeFolder& folder, const std::string& name) = 0;
  /// Removes the entry `name` of `folder`, which is no folder (a link goes
  /// as the link); false, having removed nothing, where it is a folder now.
  /// A missing entry counts as removed.
  virtual bool Remove(TreeFolder& folder, const std::string& name) = 0;
  /// Whether the caller may remove the entries of `folder` (as far as the
  /// system's permissions tell beforehand).
  virtual bool MayEmpty(TreeFolder& folder) = 0;
  /// Removes the empty folder `name` of `folder`.
  virtual void RemoveFolder(TreeFolder& folder, const std::string& name) = 0;
  /// Makes the folder `name` in `to`, open to its maker alone until
  /// FinishFolder; 58 where the name is there.
  virtual void MakeFolder(TreeFolder& to, const std::string& name) = 0;
  /// Gives the folder `copy` what a copy keeps of the folder `original`:
  /// its permissions, its times, and with `keepOwner` its owner.
  virtual void FinishFolder(TreeFolder& original, TreeFolder& copy, bool keepOwner) = 0;
  /// Copies the regular file `name` of `from` (never through a link) to
  /// `toName` of `to`: whole or absent, holes kept, an existing file
  /// replaced only with `overwrite` (else 58), the source's owner kept
  /// with `keepOwner`. A file with other names (hard links) is copied only
  /// with `otherNamesToo`; without it kHasOtherNames comes back, having
  /// made nothing, so that the walk can link the name to the copy it made
  /// of another one (Link). kNoFile, having made nothing, where `name` is
  /// no regular file (any more): gone, or swapped for something else.
  /// `copied` tells what was read and made.
  virtual CopyOutcome CopyFile(TreeFolder& from, const std::string& name, TreeFolder& to,
                               const std::string& toName, bool overwrite, bool keepOwner,
                               bool otherNamesToo, CopiedFile& copied) = 0;
  /// Makes `toName` of `to` a link with the target of the link `name` of
  /// `from`; an existing entry replaced only with `overwrite` (else 58),
  /// and only when it is no folder. False, having made nothing, where
  /// `name` is no link (any more). `copied` is the stamp of the link read.
  virtual bool CopyLink(TreeFolder& from, const std::string& name, TreeFolder& to,
                        const std::string& toName, bool overwrite, bool keepOwner,
                        FileStamp& copied) = 0;
  /// Gives the file `name` of `from`, which must still be the file
  /// `expected` (device and node), the further name `toName` in `to` (a
  /// hard link); an existing entry replaced only with `overwrite` (else
  /// 58), and never a folder. False, having made nothing, where `name` is
  /// not that file any more or the system makes no such links.
  virtual bool Link(TreeFolder& from, const std::string& name, const FileStamp& expected,
                    TreeFolder& to, const std::string& toName, bool overwrite) = 0;
  /// The stamp of the entry `name` of `folder` (a file or a link, not
  /// followed); false where it is missing or is a folder.
  virtual bool Stamp(TreeFolder& folder, const std::string& name, FileStamp& stamp) = 0;
  /// Renames `name` of `from` to `toName` of `to`, never replacing (58);
  /// false, having changed nothing, where the two are on different file
  /// systems.
  virtual bool Rename(TreeFolder& from, const std::string& name, TreeFolder& to,
                      const std::string& toName) = 0;
  /// A name that no entry of `folder` has, for a copy that is not whole
  /// yet.
  virtual std::string FreshName(TreeFolder& folder) = 0;
  /// @}

  /// @{ Sizes, for the size of a tree (MeasureTree in Trees.h). A system
  /// overrides both or neither: where OpenToRead gives null, the core sums
  /// a tree without the walk (Primitives::ReadTree).
  /// The folder `full` opened for a reader: a link anywhere in it is
  /// followed as any reader follows it (no trust rule: nothing is changed
  /// through it); a missing folder, or what is no folder, is 76.
  virtual std::unique_ptr<TreeFolder> OpenToRead(const std::string& full) {
    static_cast<void>(full);
    return nullptr;
  }
  /// The bytes of the regular file `name` of `folder`, never through a
  /// link; false where it is gone or is no regular file (any more).
  virtual bool FileSize(TreeFolder& folder, const std::string& name, std::int64_t& bytes) {
    static_cast<void>(folder);
    static_cast<void>(name);
    static_cast<void>(bytes);
    return false;
  }
  /// @}
};

}  // namespace platform::core
