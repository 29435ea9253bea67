/// \file
/// The folder handle of the Windows component (platform/core/FolderHandle.h)
/// and what the Windows primitives do relative to one, on the Win32
/// wide-character API; WinTrees.cpp defines these members of WinPrimitives.
///
/// A folder is a directory handle opened with FILE_FLAG_BACKUP_SEMANTICS (and
/// FILE_FLAG_OPEN_REPARSE_POINT where a reparse point is not to be followed:
/// below the top of a walk), shared for reading and writing, and for
/// deleting too unless it is held for a listing, so that the operation's own
/// changes in it go through; its identity is the volume serial number and
/// file index of the handle. Every entry is named through the path the
/// system gives for the held handle at that moment
/// (GetFinalPathNameByHandleW), so an operation lists and changes the folder
/// it holds, wherever that folder is now:
/// - Open resolves the final component by the trust rule for links
///   (CheckLinkOwner) for kEntries and kList; kRead and kList hold the folder
///   without delete sharing, so that it is neither deleted nor renamed while
///   it is listed. A missing folder is 76, a missing drive 68; a path of the
///   device namespace holds no file of a disk (53).
/// - OpenChild opens "folder\name": kNever never through a reparse point
///   (null where it is one, or no folder), kTrusted through a link the trust
///   rule allows; Parent opens the folder that holds it.
/// - List with kLinks sorts without regard to case and matches as the system
///   does ("*.*" takes names without a dot, short names match too), a link
///   counted as what it leads to; with kNever a reparse point is a link.
///   Read lists with FindFirstFileExW; FILE_ATTRIBUTE_REPARSE_POINT is a
///   link.
/// - Remove is DeleteFileW (a file, a file link) or RemoveDirectoryW (a folder
///   link), the read-only bit of a link, and with force of a file, cleared
///   where the system refuses for it.
/// - CopyFile holds the source without write or delete sharing and copies it
///   into place (WinFileOps.h CopyOne); through a link only with
///   throughLink. CopyLink makes a symbolic link with the target of the
///   reparse point (FSCTL_GET_REPARSE_POINT), 5 where the system makes none.
///   Move across file systems is MoveFileExW with MOVEFILE_COPY_ALLOWED;
///   otherwise MoveFileExW without it, false across volumes; never replacing
///   (58). A folder's owner and permissions are those its place gives it;
///   FinishFolder copies times and the settable attribute bits.
/// - A file with other names is linked to the copy of the first one met
///   (CreateHardLinkW). A mounted volume is a reparse point, so a walk
///   never meets the root of a mount as a folder (MountRoot is false).
#pragma once

#include <string>
#include <utility>

#include "platform/core/FolderHandle.h"
#include "platform/host/win32/WinApi.h"
#include "platform/win32/WinFileOps.h"

namespace platform::win32 {

/// A folder held open: the directory handle, who it is, the path it was
/// opened by, and the buffer its current path is read into.
class WinFolder final : public core::FolderHandle {
 public:
  WinFolder(UniqueHandle h, const BY_HANDLE_FILE_INFORMATION& info, std::wstring opened) noexcept
      : h_(std::move(h)), info_(info), opened_(std::move(opened)) {}
  HANDLE Get() const noexcept { return h_.Get(); }
  const BY_HANDLE_FILE_INFORMATION& Info() const noexcept { return info_; }
  const std::wstring& Opened() const noexcept { return opened_; }

  /// The full path the system has for the folder now. Where the system
  /// cannot say (Wine answers only for paths within MAX_PATH), the path it
  /// was opened by.
  std::wstring Path();

 private:
  UniqueHandle h_;
  BY_HANDLE_FILE_INFORMATION info_;
  std::wstring opened_;
  std::wstring buffer_;  // kept for the next Path: most folders ask more than once
};

}  // namespace platform::win32
