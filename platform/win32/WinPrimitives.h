// The Windows primitives of the component (platform/core/Primitives.h), on
// the Win32 wide-character API only. Full paths come in as UTF-8 and are
// turned into UTF-16 here, through WinText.h, and nowhere else on their way
// to the system; what the system gives back (names, short paths) goes out
// as UTF-8 the same way. docs/component.md gives the component's behaviour.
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
#include "platform/win32/WinTrees.h"

namespace platform::win32 {

// - Paths are Windows full paths (WinPaths.h): Locate refuses reserved
//   device names and colons outside the drive part with 52 before the
//   system is asked anything.
// - Open holds the folder for kList and kRead (no delete sharing, so it is
//   neither deleted nor renamed while the operation lists it); kEntries
//   checks that it is a folder. A missing folder is 76, a missing drive 68.
// - List sorts without regard to case and matches as the system does ("*.*"
//   takes names without a dot, short names match too).
// - The walk of a tree holds its top folder (Open with kRead) and lists
//   the folders below it by their paths; links are neither counted nor
//   walked, and a folder gone during the walk is passed over.
// - MakeFolder is one CreateDirectoryW, with no exception on its way.
class WinPrimitives final : public core::Primitives {
 public:
  PathSyntax Syntax() const noexcept override { return PathSyntax::Windows; }

  std::int32_t Locate(std::string_view text, core::Location& out) noexcept override;
  std::string ParentOf(const std::string& full) override;
  bool IsRoot(const std::string& full) noexcept override;

  core::Kind Probe(const std::string& full) override;
  bool StatusOf(const std::string& full, core::Status& status) override;
  [[noreturn]] void RaiseMissing(const std::string& full, core::Kind wanted) override;
  std::string StoredName(const std::string& full) override;
  std::string ShortPathOf(const std::string& full) override;

  std::unique_ptr<core::OpenFolder> Open(const std::string& full, core::Access access) override;
  std::unique_ptr<core::OpenFolder> TryOpenChild(core::OpenFolder& holder,
                                                 const std::string& name) override;
  std::vector<std::string> List(core::OpenFolder& folder, core::Kind kind,
                                std::string_view pattern) override;
  core::Kind KindAt(core::OpenFolder& folder, const std::string& name) override;
  bool ReadOnlyAt(core::OpenFolder& folder, const std::string& name) override;

  bool ReadTree(core::OpenFolder& folder, std::vector<core::TreeEntry>& entries) override;
  std::unique_ptr<core::OpenFolder> OpenTreeChild(core::OpenFolder& holder,
                                                  const std::string& name) override;

  void CopyAt(core::OpenFolder& from, const std::string& name, core::OpenFolder& to,
              const std::string& toName, bool overwrite) override;
  void MoveAt(core::OpenFolder& from, const std::string& name, core::OpenFolder& to,
              const std::string& toName) override;
  void DeleteAt(core::OpenFolder& folder, const std::string& name, bool force) override;
  void DeleteListedAt(core::OpenFolder& folder, const std::string& name, bool force) override;
  std::int32_t MakeFolder(const std::string& full) noexcept override;
  std::unique_ptr<core::ByteChannel> StandardStream(std::int32_t which) override;
  // The ANSI code page's text (null where it is UTF-8).
  std::shared_ptr<const core::EightBitCodec> EightBitText() override;
  std::unique_ptr<core::ByteChannel> OpenFile(const std::string& full, std::int32_t ioMode,
                                              bool create) override;

  // Attributes (WinAttributes.h): the system's bits, ReadOnly, Hidden,
  // System and Archive settable, the last access time, Type from the
  // registry's file classes.
  core::AttributePrimitives* Attributes() override;

  // The Windows, system and temporary folders and the files' VERSIONINFO.
  core::SpecialPrimitives* Special() noexcept override { return &SpecialFolders(); }

  // The lettered drives and the shares (WinDrives.h).
  core::DrivePrimitives* Drives() override { return drives_.get(); }

  // Folders as trees (WinTrees.h): directory handles that never follow a
  // reparse point below the top of an operation.
  core::TreePrimitives* Trees() override { return &trees_; }

 private:
  std::unique_ptr<core::DrivePrimitives> drives_ = MakeWinDrives();
  WinTrees trees_;
};

// A new Windows component: the core's component over WinPrimitives, the
// class registered as "Scripting.FileSystemObject" in Windows builds.
Ref<FileSystem> MakeFileSystem();

}  // namespace platform::win32
