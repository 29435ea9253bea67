/// \file
/// pFolder, the wrapper of a folder object.
#pragma once

#include <memory>
#include <string>

#include "fsobj/pEntry.h"
#include "fsobj/pTextStream.h"
#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pFolder: a folder object of the file-system component behind typed
/// reads; the members it shares with pFile are pEntry's, over Obj, the
/// wrapped platform::Folder.
///
/// No member captures a failure: a failure of the component, or 91 on an
/// empty wrapper, passes to the caller and no last-error text changes.
/// Files, ParentFolder and SubFolders hand out the component's own objects.
class ZK_FSOBJ_EXPORT pFolder : public pEntry<platform::Folder> {
 public:
  /// The files directly in the folder, in the component's order.
  platform::Ref<platform::FileCollection> Files() const;
  /// True for the root folder of a drive or of the file system.
  bool IsRootFolder() const;
  /// The folders directly in the folder, in the component's order; its
  /// Add(name) makes a folder in this one (58 where the name is taken).
  platform::Ref<platform::FolderCollection> SubFolders() const;
  /// Makes the file FileName in the folder and opens it for writing in a
  /// new wrapper: an existing file is emptied only with Overwrite (else
  /// 58); with Unicode in UTF-16LE with a byte-order mark, else in the
  /// system's 8-bit form.
  std::shared_ptr<pTextStream> CreateTextFile(const std::string& FileName, bool Overwrite = true,
                                              bool Unicode = false) const;
};
