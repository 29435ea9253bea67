// pFile: a file object of the file-system component behind typed reads.
//
// No member captures a failure: a failure of the component, or 91 on an
// empty wrapper, passes to the caller and no last-error text changes.
#pragma once

#include <cstdint>
#include <string>

#include "../platform/FileSystem.h"
#include "zk_fsobj_export.h"

class ZK_FSOBJ_EXPORT pFile {
 public:
  // The wrapped file; empty when the wrapper is made. Anyone may assign it.
  platform::Ref<platform::File> Obj;

  std::string Name() const;
  // Deletes the file; Obj stays as it is (IsObjReady stays True).
  void Delete(bool Force = false) const;
  std::string Path() const;
  platform::DateTime DateLastModified() const;
  platform::DateTime DateCreated() const;
  std::string ShortName() const;
  std::string ShortPath() const;
  // The size in bytes; a size beyond 2,147,483,647 fails with 6 (Overflow).
  std::int32_t Size() const;
  // True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }
};
