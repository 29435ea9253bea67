// The tree primitives of the POSIX component (platform/core/TreePrimitives.h):
// descriptors all the way down. The top of an operation goes through the
// resolver and its trust rule (Resolve.h); below it every folder is opened
// relative to its parent with O_NOFOLLOW | O_DIRECTORY, entries are read
// with getdents64 and never followed, and every change is an *at call on a
// name in an open folder: unlinkat, mkdirat, symlinkat, renameat2 with
// RENAME_NOREPLACE, and the copy into place of CopyMoveDelete.h. Sizes
// are fstatat's, the one a DT_UNKNOWN entry gets on the way or one per
// regular file. The folder that holds a source or receives a copy may have
// nothing on the way that anyone may rename, and nothing is made in a
// folder of another user's place (Resolve.h, RequirePlace).
#pragma once

#include "platform/core/TreePrimitives.h"

namespace platform::posix {

class PosixTrees : public core::TreePrimitives {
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
  std::unique_ptr<core::TreeFolder> OpenToRead(const std::string& full) override;
  bool FileSize(core::TreeFolder& folder, const std::string& name, std::int64_t& bytes) override;
};

}  // namespace platform::posix
