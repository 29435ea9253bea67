/// \file
/// pFolder, the wrapper of a folder object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fsobj/pTextStream.h"
#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pFolder: a folder object of the file-system component behind typed reads.
///
/// No member captures a failure: a failure of the component, or 91 on an
/// empty wrapper, passes to the caller and no last-error text changes.
/// Files, ParentFolder and SubFolders hand out the component's own objects.
class ZK_FSOBJ_EXPORT pFolder {
 public:
  /// The wrapped folder; empty when the wrapper is made. Anyone may assign it.
  platform::Ref<platform::Folder> Obj;

  /// The folder's name, without its parent folder.
  std::string Name() const;
  /// When the folder's entries were last changed.
  platform::DateTime DateLastModified() const;
  /// When the folder was created (where the file system records it).
  platform::DateTime DateCreated() const;
  /// The folder's full path.
  std::string Path() const;
  /// The short (8.3) name where the system has one, else Name().
  std::string ShortName() const;
  /// The short (8.3) path where the system has one, else Path().
  std::string ShortPath() const;
  /// The bytes of every file below the folder; beyond 2,147,483,647 fails
  /// with 6 (Overflow).
  std::int32_t Size() const;
  /// The files directly in the folder, in the component's order.
  platform::Ref<platform::FileCollection> Files() const;
  /// The parent folder; an empty reference for a root folder.
  platform::Ref<platform::Folder> ParentFolder() const;
  /// True for the root folder of a drive or of the file system.
  bool IsRootFolder() const;
  /// The folders directly in the folder, in the component's order; its
  /// Add(name) makes a folder in this one (58 where the name is taken).
  platform::Ref<platform::FolderCollection> SubFolders() const;
  /// @{ Attributes and the reads beside them.
  /// The attribute bits (platform::attr), Directory (16) always among them.
  std::int32_t Attributes() const;
  /// Sets the bits the system lets a program set (ReadOnly, Hidden, System,
  /// Archive at most) to those of `Value`; the others are ignored. A change
  /// the system refuses fails with 70.
  void Attributes(std::int32_t Value) const;
  /// When the folder was last read, as far as the file system records it.
  platform::DateTime DateLastAccessed() const;
  /// The system's description of a folder; "File Folder" where it has none.
  std::string Type() const;
  /// @}

  /// @{
  /// The folder as a tree (see pFileSystemObject::CopyFolder, MoveFolder
  /// and DeleteFolder; the folder's name is a name, never a wildcard).
  /// Failures pass to the caller as every member's do.
  /// Copies the folder with everything in it to Destination.
  void Copy(const std::string& Destination, bool OverWriteFiles = true) const;
  /// Moves the folder; Obj is then bound to its new path.
  void Move(const std::string& Destination) const;
  /// Deletes the folder with everything in it; Obj stays as it is.
  void Delete(bool Force = false) const;
  /// Makes the file FileName in the folder and opens it for writing in a
  /// new wrapper: an existing file is emptied only with Overwrite (else
  /// 58); with Unicode in UTF-16LE with a byte-order mark, else in the
  /// system's 8-bit form.
  std::shared_ptr<pTextStream> CreateTextFile(const std::string& FileName, bool Overwrite = true,
                                              bool Unicode = false) const;
  /// @}
  /// True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }

  /// @{ Drives.
  /// The drive that holds the folder, the component's own object.
  platform::Ref<platform::Drive> Drive() const;
  /// @}
};
