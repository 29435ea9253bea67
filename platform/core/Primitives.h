/// \file
/// What the component's behaviour (Component.h) needs of a system: a narrow
/// set of primitives, one implementation per system (POSIX, Win32) and one
/// in memory for the tests. The primitives differ from system to system;
/// everything the component decides from their answers (which failure a
/// missing source gets, the wildcard selection and the read-only rule, the
/// open modes, the chain level without exceptions, where a copy goes, the
/// size of a tree and its overflow check, the reads of the objects bound to
/// their path) is written once, over them.
///
/// Paths given to a primitive are full paths in the component's syntax, as
/// Locate made them (UTF-8; a Win32 implementation converts them to UTF-16
/// in one place). A primitive throws platform::Failure with the component's
/// numbers unless it says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/core/ByteChannel.h"
#include "platform/core/DrivePrimitives.h"
#include "platform/core/TextCodec.h"
#include "platform/core/SpecialPrimitives.h"
#include "zk_platform_export.h"

namespace platform::core {

class AttributePrimitives;
class TreePrimitives;

/// What a path names after following links. A file is a regular file (a
/// file of a disk); devices, pipes and sockets are kOther.
enum class Kind { kMissing, kFile, kFolder, kOther };

/// The status of an entry, read anew.
struct Status {
  Kind kind = Kind::kMissing;
  std::int64_t size = 0;
  DateTime created;
  DateTime modified;
};

/// A path text made full by the component's syntax.
struct Location {
  /// The full, normalised path: what objects report as their Path.
  std::string full;
  /// The text ended in a separator, "." or "..": it can only name a folder.
  bool folderOnly = false;
};

/// What a folder is opened for.
enum class Access {
  kRead,     ///< to list it for a reader (Files, SubFolders, Size)
  kEntries,  ///< to act on its entries by name (copy, move, delete, make)
  kList,     ///< to act on its entries and to list them (wildcards)
};

/// A folder opened once: the entries an operation reaches through it stay
/// those of that folder, whatever happens to its path afterwards. What it
/// holds is the primitives' own (a descriptor, a handle, a path).
class ZK_PLATFORM_EXPORT OpenFolder {
 public:
  virtual ~OpenFolder() = default;
};

/// One entry of a folder, as the listing of a tree sees it: not followed
/// when it is a link.
struct TreeEntry {
  std::string name;
  bool folder = false;     ///< a folder itself, not a link to one
  std::int64_t size = -1;  ///< the bytes of a regular file; -1 for anything else
};

/// OR'd into OpenFile's ioMode (kForWriting, with create): the file must
/// not be there yet. A name that is there, a link included, is 58; the new
/// file is made without following a link.
inline constexpr std::int32_t kNewFileOnly = 0x10000;

class ZK_PLATFORM_EXPORT Primitives {
 public:
  virtual ~Primitives() = default;

  /// The path syntax of the system.
  virtual PathSyntax Syntax() const noexcept = 0;

  /// @{ Path texts, without asking the file system.
  /// Makes `text` (not empty) full: 0 with `out` set, or the failure number
  /// (52 for a bad name, ...). Never throws.
  virtual std::int32_t Locate(std::string_view text, Location& out) noexcept = 0;
  /// The folder that holds `full`; a root is its own parent.
  virtual std::string ParentOf(const std::string& full) = 0;
  /// True for a root folder ("/", "C:\", "\\server\share\").
  virtual bool IsRoot(const std::string& full) noexcept = 0;
  /// @}

  /// @{ Looking, following links.
  /// What `full` names; kMissing when it or a folder on the way is not there.
  virtual Kind Probe(const std::string& full) = 0;
  /// The status of `full`; false where Probe answers kMissing.
  virtual bool StatusOf(const std::string& full, Status& status) = 0;
  /// Raises the failure of a `wanted` file or folder that is not at `full`
  /// (53 for a file whose folder is there, 76 for a missing folder, 68 for
  /// a drive that is not there).
  [[noreturn]] virtual void RaiseMissing(const std::string& full, Kind wanted) = 0;
  /// The name of `full` as its folder spells it ("" for a root).
  virtual std::string StoredName(const std::string& full) = 0;
  /// The short (8.3) form of `full`, where the system has one; else `full`.
  virtual std::string ShortPathOf(const std::string& full) = 0;
  /// @}

  /// @{ Folders opened once.
  /// Opens the folder `full` for `access`; a missing folder, or what is no
  /// folder, is 76 (kEntries and kList resolve the path by the system's
  /// trust rule for links: a refused link is 70).
  virtual std::unique_ptr<OpenFolder> Open(const std::string& full, Access access) = 0;
  /// The entry `name` of `holder` opened for kEntries as Open does; null,
  /// having opened nothing, where it is missing or is no folder.
  virtual std::unique_ptr<OpenFolder> TryOpenChild(OpenFolder& holder, const std::string& name) = 0;
  /// The names in `folder` of the entries of `kind` (after following
  /// links), in the component's order; with a `pattern`, those it matches
  /// (the system's wildcard rules).
  virtual std::vector<std::string> List(OpenFolder& folder, Kind kind,
                                        std::string_view pattern) = 0;
  /// The kind of the entry `name` of `folder`, after following links.
  virtual Kind KindAt(OpenFolder& folder, const std::string& name) = 0;
  /// Whether the file `name` of `folder` may go only with force.
  virtual bool ReadOnlyAt(OpenFolder& folder, const std::string& name) = 0;
  /// @}

  /// @{ Trees, never following links below the top.
  /// The entries of `folder` (opened with kRead or by OpenTreeChild); false
  /// when the folder went away since it was opened.
  virtual bool ReadTree(OpenFolder& folder, std::vector<TreeEntry>& entries) = 0;
  /// The folder entry `name` of `holder`, opened without following a link;
  /// null where it went away or is no longer a folder.
  virtual std::unique_ptr<OpenFolder> OpenTreeChild(OpenFolder& holder,
                                                    const std::string& name) = 0;
  /// @}

  /// @{ Changes.
  /// Copies the file `name` of `from` to `toName` of `to`; whole or absent,
  /// an existing file replaced only with `overwrite` (else 58), the source
  /// itself refused with 70.
  virtual void CopyAt(OpenFolder& from, const std::string& name, OpenFolder& to,
                      const std::string& toName, bool overwrite) = 0;
  /// Moves the file `name` of `from` to `toName` of `to`, never replacing
  /// (58).
  virtual void MoveAt(OpenFolder& from, const std::string& name, OpenFolder& to,
                      const std::string& toName) = 0;
  /// Deletes the file `name` of `folder`, checking it anew: what is no file
  /// is 53, a read-only file without `force` is 70.
  virtual void DeleteAt(OpenFolder& folder, const std::string& name, bool force) = 0;
  /// Deletes the file `name` that a listing of `folder` gave, whose
  /// read-only state the caller has checked where `force` is false.
  virtual void DeleteListedAt(OpenFolder& folder, const std::string& name, bool force) = 0;
  /// Makes the one folder `full` (its parent must be there): 0, or the
  /// failure number (58 for what is there already, 76 for a missing parent,
  /// ...). Never throws.
  virtual std::int32_t MakeFolder(const std::string& full) noexcept = 0;
  /// Opens the file `full` for a text stream in `ioMode` (iomode), making
  /// it when it is missing and `create` is true; kForWriting empties it.
  /// Only regular files: a folder is 70; a pipe, a socket or a device 53.
  virtual std::unique_ptr<ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                                bool create) = 0;
  /// @}

  /// @{ Attributes (AttributePrimitives.h): the system's attribute reads and
  /// writes, or null where it has none (the members that need them fail
  /// with 5 then, and Type gives its fallback text).
  virtual AttributePrimitives* Attributes() { return nullptr; }
  /// @}

  /// @{ Text formats.
  /// The system's 8-bit text form, for the streams of format 0 and -2
  /// (MakeBufferedTextStream); null where it is UTF-8, whose bytes the
  /// stream passes as they are (POSIX, and Windows with the UTF-8 code page).
  virtual std::shared_ptr<const EightBitCodec> EightBitText() { return nullptr; }
  /// @}

  /// @{ The process's standard streams: a channel over input (0), output
  /// (1) or error (2) whose Close leaves the process's own open; null where
  /// the system has none.
  virtual std::unique_ptr<ByteChannel> StandardStream(std::int32_t which) {
    static_cast<void>(which);
    return nullptr;
  }
  /// @}

  /// @{ Drives.
  /// The system's drives (DrivePrimitives.h), owned by these primitives;
  /// null where the system has none, and every drive member of the
  /// component then fails with 5.
  virtual DrivePrimitives* Drives() { return nullptr; }
  /// @}

  /// @{ The system's special folders and the version information of files
  /// (SpecialPrimitives.h); null for a system that has neither.
  virtual SpecialPrimitives* Special() noexcept { return nullptr; }
  /// @}

  /// @{ Folders as trees (DeleteFolder, CopyFolder, MoveFolder; Trees.h).
  /// The system's tree primitives, owned by these primitives; null where
  /// the system has none, and the tree members then fail with 5.
  virtual TreePrimitives* Trees() { return nullptr; }
  /// @}
};

}  // namespace platform::core
