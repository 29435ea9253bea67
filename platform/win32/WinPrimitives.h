/// \file
/// The Windows primitives of the component (platform/core/Primitives.h), on
/// the Win32 wide-character API only. Full paths come in as UTF-8 and are
/// turned into UTF-16 here, through host/win32/WinText.h, and nowhere else on their way
/// to the system; what the system gives back (names, short paths) goes out
/// as UTF-8 the same way. docs/component.md gives the component's behaviour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/FileSystem.h"
#include "platform/core/Primitives.h"
#include "platform/win32/SpecialFolders.h"
#include "platform/win32/WinDrives.h"

namespace platform::win32 {

/// - Paths are Windows full paths (host/win32/WinPaths.h): Locate refuses reserved
///   device names and colons outside the drive part with 52 before the
///   system is asked anything. Each primitive turns the full path it is
///   given into UTF-16 itself: nothing is kept between two calls.
/// - The operations relative to a folder (FolderOps) are on directory
///   handles (WinTrees.h, which says what each does on this system).
/// - TryMakeFolder is one NtCreateFile by the path that stops at any
///   reparse point on the way (OpenByPath) (a level that is there: 58 from the system),
///   and the resolver's way where it meets one (WinPrimitives.cpp), with no
///   exception on its way.
/// - Every path that an operation changes, creates in, copies from or
///   appends to is reached through the resolver (host/win32/WinResolve.h).
/// Tests derive from it to run a step of their own at a chosen moment of an
/// operation (another program rearranging a tree).
class WinPrimitives : public core::Primitives {
 public:
  PathSyntax Syntax() const noexcept override { return PathSyntax::Windows; }

  std::int32_t Locate(std::string_view text, core::Location& out) noexcept override;
  std::string ParentOf(const std::string& full) override;
  bool IsRoot(const std::string& full) noexcept override;

  core::EntryKind Probe(const std::string& full) override;
  bool StatusOf(const std::string& full, core::Status& status) override;
  [[noreturn]] void RaiseMissing(const std::string& full, core::EntryKind wanted) override;
  std::string StoredName(const std::string& full) override;
  std::string ShortPathOf(const std::string& full) override;

  /// Folders held open (WinTrees.cpp).
  std::unique_ptr<core::FolderHandle> Open(const std::string& full, core::Access access) override;
  std::unique_ptr<core::FolderHandle> OpenChild(core::FolderHandle& holder, const std::string& name,
                                                core::Follow follow) override;
  std::unique_ptr<core::FolderHandle> Parent(core::FolderHandle& folder) override;
  core::FolderIdentity Identity(core::FolderHandle& folder) override;
  bool MountRoot(core::FolderHandle& folder) override;
  bool MayEmpty(core::FolderHandle& folder) override;
  std::vector<std::string> List(core::FolderHandle& folder, core::EntryKind kind,
                                std::string_view pattern, core::Follow follow) override;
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

  std::int32_t TryMakeFolder(const std::string& full, core::MadeFolders& made) noexcept override;
  std::unique_ptr<core::ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                              bool create) override;
  /// The host's event pump (platform::DoEvents).
  void PumpEvents() override;
  std::unique_ptr<core::ByteChannel> StandardStream(std::int32_t which) override;
  /// The ANSI code page's text (null where it is UTF-8).
  std::shared_ptr<const core::EightBitCodec> EightBitText() override;

  /// Attributes (WinAttributes.h): the system's bits, ReadOnly, Hidden,
  /// System and Archive settable, the last access time, Type from the
  /// registry's file classes.
  core::AttributePrimitives* Attributes() override;

  /// The Windows, system and temporary folders and the files' VERSIONINFO.
  core::SpecialPrimitives* Special() noexcept override { return &SpecialFolders(); }

  /// The lettered drives and the shares (WinDrives.h).
  core::DrivePrimitives* Drives() override { return drives_.get(); }

 private:
  std::unique_ptr<core::DrivePrimitives> drives_ = MakeWinDrives();
};

/// A new Windows component: the core's component over WinPrimitives, the
/// class registered as "Scripting.FileSystemObject" in Windows builds.
Ref<FileSystem> MakeFileSystem();

}  // namespace platform::win32
