/// \file
/// The file-system component, written once over a system's primitives
/// (Primitives.h): the FileSystem, its File and Folder objects, their
/// collections and the text stream. Every component (POSIX, Windows, in
/// memory) is this one over its own primitives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api/FileSystem.h"
#include "platform/core/Primitives.h"
#include "zk_platform_export.h"

namespace platform::core {

/// The component over `primitives`.
///
/// - FileExists and FolderExists follow links and answer false for what
///   is of the other kind; a path written as a folder ("a/") is no file.
/// - CopyFile, MoveFile and DeleteFile take one file, or every file of one
///   folder that a wildcard ('*', '?') in the last component matches. The
///   source's folder is opened once and every name is reached relative to
///   it. No match is 53, a missing folder 76, a named source that is not a
///   file 53. Without force, a read-only file among the matches refuses the
///   whole delete (70) before any file goes.
/// - A destination that is a folder receives the file under its own name;
///   it must be one for a wildcard or a destination written as a folder
///   (else 76); otherwise the destination is the new file's path.
/// - CreateFolderLevel never throws and raises nothing on its way.
/// - OpenTextFile: a bad mode is 5, an empty path 53 (52 with create), a
///   path written as a folder 70 for a folder and 76 otherwise.
class ZK_PLATFORM_EXPORT Component : public FileSystem {
 public:
  explicit Component(std::shared_ptr<Primitives> primitives);

  PathSyntax Syntax() const override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  void CopyFile(const std::string& source, const std::string& destination, bool overwrite) override;
  void MoveFile(const std::string& source, const std::string& destination) override;
  void DeleteFile(const std::string& path, bool force) override;
  Ref<File> GetFile(const std::string& path) override;
  Ref<Folder> GetFolder(const std::string& path) override;
  Ref<Folder> CreateFolder(const std::string& path) override;
  using FileSystem::CreateFolderLevel;
  /// The chain keeps the primitives' MadeFolders (FolderOps::TryMakeFolder).
  std::int32_t CreateFolderLevel(const std::string& path, FolderChain& chain) noexcept override;
  Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode, bool create) override;
  Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode, bool create,
                               std::int32_t format) override;
  Ref<TextStream> CreateTextFile(const std::string& path, bool overwrite, bool unicode) override;
  Ref<TextStream> GetStandardStream(std::int32_t which) override;

  /// @{ Drives (Drives.h), over the primitives' Drives(): 5 where they
  /// have none. A File's and a Folder's Drive is the drive that holds it.
  bool DriveExists(const std::string& driveName) override;
  Ref<platform::Drive> GetDrive(const std::string& driveName) override;
  Ref<DriveCollection> Drives() override;
  /// @}

  /// @{ Folders as trees (Trees.h), over the primitives' FolderOps.
  void DeleteFolder(const std::string& path, bool force) override;
  void CopyFolder(const std::string& source, const std::string& destination,
                  bool overwrite) override;
  void MoveFolder(const std::string& source, const std::string& destination) override;
  /// How DeleteFolder, CopyFolder, MoveFolder and a folder's Size share a
  /// tree's work among threads, for this component and every object it
  /// hands out (FolderOps::SetTreeWorkers; count 1 is the serial walk).
  /// Without it, one thread per core the process may use.
  void SetTreeWorkers(const TreeWorkers& workers) noexcept { System().SetTreeWorkers(workers); }
  /// @}

  /// @{ The current directory from the primitives (Locate(".")), and a
  /// drive's own one from Locate("c:"); the special folders and file
  /// versions from Primitives::Special(), a missing special folder 76.
  /// The other path texts are FileSystem's own, over Syntax().
  std::string GetAbsolutePathName(const std::string& path) override;
  Ref<Folder> GetSpecialFolder(std::int32_t folder) override;
  std::string GetFileVersion(const std::string& path) override;
  /// @}

 protected:
  /// Every text stream of a path: OpenTextFile's checks, and with `onlyNew`
  /// a file that must not be there yet (58).
  Ref<TextStream> OpenStream(const std::string& path, std::int32_t ioMode, bool create,
                             std::int32_t format, bool onlyNew);
  /// The primitives the component works over.
  Primitives& System() const noexcept { return *primitives_; }

 private:
  std::shared_ptr<Primitives> primitives_;
};

/// A new component over `primitives`.
ZK_PLATFORM_EXPORT Ref<FileSystem> MakeComponent(std::shared_ptr<Primitives> primitives);

/// @{ The path-bound objects of the component: each is bound to the full
/// path `full` and asks the primitives anew on every read; a read after
/// the entry went away, or became the other kind, fails with 53 (a file)
/// or 76 (a folder).
ZK_PLATFORM_EXPORT Ref<File> BindFile(std::shared_ptr<Primitives> primitives, std::string full);
ZK_PLATFORM_EXPORT Ref<Folder> BindFolder(std::shared_ptr<Primitives> primitives, std::string full);
/// @}

/// The bytes of every regular file below the folder `full`, at any depth,
/// never following a link below the top; folders that go away during the
/// walk are passed over. A sum past 2^63-1 is 6. This is MeasureTree
/// (Trees.h) over the folder opened for a reader: whatever the depth with a
/// few descriptors, and a folder moved away while the walk is in it is 75.
ZK_PLATFORM_EXPORT std::int64_t TreeSize(Primitives& primitives, const std::string& full);

/// `folder` (full) joined with the one component `name` in `syntax`.
ZK_PLATFORM_EXPORT std::string JoinPath(PathSyntax syntax, const std::string& folder,
                                        const std::string& name);

/// The last component of the full path `full` in `syntax` ("" for a root).
ZK_PLATFORM_EXPORT std::string LastComponent(PathSyntax syntax, const std::string& full);

/// True when `name` holds a wildcard character, '*' or '?'.
ZK_PLATFORM_EXPORT bool HasWildcard(std::string_view name) noexcept;

}  // namespace platform::core
