// The tree primitives of the Windows component (platform/core/TreePrimitives.h),
// on the Win32 wide-character API. A folder of the walk is a directory
// handle opened with FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT
// (a reparse point is never followed below the top), shared for reading,
// writing and deleting so that the walk's own changes in it go through; its
// identity is the volume serial number and file index of the handle. Every
// entry is named through the path the system gives for the held handle at
// that moment (GetFinalPathNameByHandleW), so the walk lists and changes the
// folder it holds, wherever that folder is now:
// - Child opens "folder\name" without following a reparse point (null where
//   it is one, or no folder); Parent opens the folder that holds it.
// - Read lists with FindFirstFileExW; FILE_ATTRIBUTE_REPARSE_POINT is a link.
// - Remove is DeleteFileW (a file, a file link) or RemoveDirectoryW (a folder
//   link), the read-only bit cleared where the system refuses for it; the
//   walk asks ReadOnly first where force is not given.
// - CopyFile holds the source without write or delete sharing and copies it
//   into place (WinFileOps.h CopyOne). CopyLink makes a symbolic link with the
//   target of the reparse point (FSCTL_GET_REPARSE_POINT), 5 where the system
//   makes none. Rename is MoveFileExW without replacing (58), false across
//   volumes. A folder's owner and permissions are those its place gives it;
//   FinishFolder copies times and the settable attribute bits.
// - A file with other names is linked to the copy of the first one met
//   (CreateHardLinkW). A mounted volume is a reparse point, so the walk
//   never meets the root of a mount as a folder (MountRoot is false).
#pragma once

#include "platform/core/TreePrimitives.h"

namespace platform::win32 {

class WinTrees final : public core::TreePrimitives {
 public:
  std::unique_ptr<core::TreeFolder> OpenFolder(const std::string& full) override;
  std::unique_ptr<core::TreeFolder> OpenTop(core::TreeFolder& holder,
                                            const std::string& name) override;
  std::vector<std::string> MatchFolders(core::TreeFolder& holder,
                                        std::string_view pattern) override;
  bool KindOf(core::TreeFolder& holder, const std::string& name, core::TreeKind& kind) override;
  core::FolderIdentity Identity(core::TreeFolder& folder) override;
  bool MountRoot(core::TreeFolder& folder) override;
  std::unique_ptr<core::TreeFolder> Child(core::TreeFolder& folder,
                                          const std::string& name) override;
  std::unique_ptr<core::TreeFolder> Parent(core::TreeFolder& folder) override;
  void Read(core::TreeFolder& folder, std::vector<core::TreeItem>& items) override;
  std::unique_ptr<core::TreeFolder> OpenToRead(const std::string& full) override;
  bool FileSize(core::TreeFolder& folder, const std::string& name, std::int64_t& bytes) override;
  bool ReadOnly(core::TreeFolder& folder, const std::string& name) override;
  bool Remove(core::TreeFolder& folder, const std::string& name) override;
  bool MayEmpty(core::TreeFolder& folder) override;
  void RemoveFolder(core::TreeFolder& folder, const std::string& name) override;
  void MakeFolder(core::TreeFolder& to, const std::string& name) override;
  void FinishFolder(core::TreeFolder& original, core::TreeFolder& copy, bool keepOwner) override;
  core::CopyOutcome CopyFile(core::TreeFolder& from, const std::string& name, core::TreeFolder& to,
                             const std::string& toName, bool overwrite, bool keepOwner,
                             bool otherNamesToo, core::CopiedFile& copied) override;
  bool CopyLink(core::TreeFolder& from, const std::string& name, core::TreeFolder& to,
                const std::string& toName, bool overwrite, bool keepOwner,
                core::FileStamp& copied) override;
  bool Link(core::TreeFolder& from, const std::string& name, const core::FileStamp& expected,
            core::TreeFolder& to, const std::string& toName, bool overwrite) override;
  bool Stamp(core::TreeFolder& folder, const std::string& name, core::FileStamp& stamp) override;
  bool Rename(core::TreeFolder& from, const std::string& name, core::TreeFolder& to,
              const std::string& toName) override;
  std::string FreshName(core::TreeFolder& folder) override;
};

}  // namespace platform::win32
