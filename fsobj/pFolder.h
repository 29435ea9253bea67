// pFolder: a folder object of the file-system component behind typed reads.
//
// No member captures a failure: a failure of the component, or 91 on an
// empty wrapper, passes to the caller and no last-error text changes.
// Files, ParentFolder and SubFolders hand out the component's own objects.
#pragma once

#include <cstdint>
#include <string>

#include "../platform/FileSystem.h"
#include "zk_fsobj_export.h"

class ZK_FSOBJ_EXPORT pFolder {
 public:
  // The wrapped folder; empty when the wrapper is made. Anyone may assign it.
  platform::Ref<platform::Folder> Obj;

  std::string Name() const;
  platform::DateTime DateLastModified() const;
  platform::DateTime DateCreated() const;
  std::string Path() const;
  std::string ShortName() const;
  std::string ShortPath() const;
  // The bytes of every file below the folder; beyond 2,147,483,647 fails
  // with 6 (Overflow).
  std::int32_t Size() const;
  platform::Ref<platform::FileCollection> Files() const;
  // The parent folder; an empty reference for a root folder.
  platform::Ref<platform::Folder> ParentFolder() const;
  bool IsRootFolder() const;
  platform::Ref<platform::FolderCollection> SubFolders() const;
  // True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }
};
