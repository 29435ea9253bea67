/// \file
/// The primitives of the POSIX component (platform/core/Primitives.h).
///
/// Paths and looks (NativeFileSystem.cpp) go by the text of a full path:
/// host/posix/Paths.h and Inspect.h. Every folder an operation acts in is a
/// descriptor (PosixFolders.cpp): the top of an operation goes through the
/// resolver and its trust rule (host/posix/Resolve.h); below it every folder is opened
/// relative to its parent with O_NOFOLLOW | O_DIRECTORY, entries are read
/// with getdents64 and never followed, and every change is an *at call on a
/// name in an open folder: unlinkat, mkdirat, symlinkat, renameat2 with
/// RENAME_NOREPLACE, and the copy into place of CopyMoveDelete.h. Sizes
/// are fstatat's, the one a DT_UNKNOWN entry gets on the way or one per
/// regular file. The folder that holds a source or receives a copy may have
/// nothing on the way that anyone may rename, and nothing is made in a
/// folder of another user's place (host/posix/Resolve.h, RequirePlace).
///
/// A folder opened by its path for its entries (Open with kEntries or
/// kList) is held to the trees' rule, nothing on the way that anyone may
/// rename (else 70), by the first member that a tree operation uses on it:
/// every member but the file operations' own (List and KindOf following
/// links, ReadOnly, Remove, CopyFile through a link, Move across file
/// systems), which look at the place of what they change themselves.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Primitives.h"

namespace platform::posix {

class PosixPrimitives : public core::Primitives {
 public:
  PosixPrimitives();
  ~PosixPrimitives() override;

  /// Paths (host/posix/Paths.h).
  PathSyntax Syntax() const noexcept override { return PathSyntax::Posix; }
  std::int32_t Locate(std::string_view text, core::Location& out) noexcept override;
  std::string ParentOf(const std::string& full) override;
  bool IsRoot(const std::string& full) noexcept override { return full == "/"; }

  /// Looks (Inspect.h).
  core::EntryKind Probe(const std::string& full) override;
  bool StatusOf(const std::string& full, core::Status& status) override;
  [[noreturn]] void RaiseMissing(const std::string& full, core::EntryKind wanted) override;
  std::string StoredName(const std::string& full) override;
  std::string ShortPathOf(const std::string& full) override { return full; }  // no short names

  /// Folders held open (PosixFolders.cpp).
  core::WalkResources ForWalks() override;
  std::unique_ptr<core::FolderHandle> Open(const std::string& full, core::Access access) override;
  std::unique_ptr<core::FolderHandle> OpenChild(core::FolderHandle& holder, const std::string& name,
                                                core::Follow follow) override;
  std::unique_ptr<core::FolderHandle> Parent(core::FolderHandle& folder) override;
  core::FolderIdentity Identity(core::FolderHandle& folder) override;
  bool MountRoot(core::FolderHandle& folder) override;
  bool MayEmpty(core::FolderHandle& folder) override;
  std::vector<std::string> List(core::FolderHandle& folder, core::EntryKind kind,
                                std::string_view pattern, core::Follow follow) override;
  std::vector<std::string> ListForRemoval(core::FolderHandle& folder,
                                          std::string_view pattern) override;
  void Read(core::FolderHandle& folder, std::vector<core::Entry>& entries) override;
  core::EntryKind KindOf(core::FolderHandle& folder, const std::string& name,
                         core::Follow follow) override;
  bool ReadOnly(core::FolderHandle& folder, const std::string& name) override;
  bool Stamp(core::FolderHandle& folder, const std::string& name, core::FileStamp& stamp) override;
  bool FileSize(core::FolderHandle& folder, const std::string& name, std::int64_t& bytes) override;
  std::string FreshName(core::FolderHandle& folder) override;
  bool Remove(core::FolderHandle& folder, const std::string& name, bool force) override;
  void RemoveFolder(core::FolderHandle& folder, const std::string& name) override;
  void MakeChild(core::FolderHandle& folder, const std::string& name, bool forCopy) override;
  std::int32_t TryMakeFolder(const std::string& full, core::MadeFolders& made) noexcept override;
  void FinishFolder(core::FolderHandle& original, core::FolderHandle& copy,
                    bool keepOwner) override;
  core::CopyOutcome CopyFile(core::FolderHandle& from, const std::string& name,
                             core::FolderHandle& to, const std::string& toName,
                             const core::CopyRules& rules, core::CopiedFile& copied) override;
  bool CopyLink(core::FolderHandle& from, const std::string& name, core::FolderHandle& to,
                const std::string& toName, bool overwrite, bool keepOwner,
                core::FileStamp& copied) override;
  bool Link(core::FolderHandle& from, const std::string& name, const core::FileStamp& expected,
            core::FolderHandle& to, const std::string& toName, bool overwrite) override;
  bool Move(core::FolderHandle& from, const std::string& name, core::FolderHandle& to,
            const std::string& toName, bool acrossFileSystems) override;
  std::unique_ptr<core::ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                              bool create) override;

  /// Services.
  /// The host's event pump (platform::DoEvents).
  void PumpEvents() override;
  std::unique_ptr<core::ByteChannel> StandardStream(std::int32_t which) override;
  core::AttributePrimitives* Attributes() override;
  core::DrivePrimitives* Drives() override { return drives_.get(); }
  core::SpecialPrimitives* Special() noexcept override;

 private:
  std::unique_ptr<core::DrivePrimitives> drives_;
};

}  // namespace platform::posix
