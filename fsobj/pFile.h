/// \file
/// pFile, the wrapper of a file object.
#pragma once

#include <cstdint>
#include <string>

#include "../platform/FileSystem.h"
#include "zk_fsobj_export.h"

/// pFile: a file object of the file-system component behind typed reads.
///
/// No member captures a failure: a failure of the component, or 91 on an
/// empty wrapper, passes to the caller and no last-error text changes.
class ZK_FSOBJ_EXPORT pFile {
 public:
  /// The wrapped file; empty when the wrapper is made. Anyone may assign it.
  platform::Ref<platform::File> Obj;

  /// The file's name, without its folder.
  std::string Name() const;
  /// Deletes the file; Obj stays as it is (IsObjReady stays True).
  void Delete(bool Force = false) const;
  /// The file's full path.
  std::string Path() const;
  /// When the file's content was last changed.
  platform::DateTime DateLastModified() const;
  /// When the file was created (where the file system records it).
  platform::DateTime DateCreated() const;
  /// The short (8.3) name where the system has one, else Name().
  std::string ShortName() const;
  /// The short (8.3) path where the system has one, else Path().
  std::string ShortPath() const;
  /// The size in bytes; a size beyond 2,147,483,647 fails with 6 (Overflow).
  std::int32_t Size() const;
  /// True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }

  /// @{ Drives.
  /// The drive that holds the file, the component's own object.
  platform::Ref<platform::Drive> Drive() const;
  /// @}
};
