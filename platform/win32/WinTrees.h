/// \file
/// The folder handle of the Windows component (platform/core/FolderHandle.h)
/// and what the Windows primitives do relative to one; WinTrees.cpp defines
/// these members of WinPrimitives.
///
/// The top of an operation is reached through the resolver
/// (host/win32/WinResolve.h), or for a reader (kRead) opened by its full
/// path (CreateFileW with FILE_FLAG_BACKUP_SEMANTICS); it is shared for
/// reading and writing, and for deleting too unless it is held for a
/// listing. Every entry below it is
/// reached relative to the handle of the folder that holds it, with the
/// native calls of WinNative.h: no path is joined from a folder's path and
/// a name, so an operation lists and changes the folder it holds, wherever
/// that folder is now and whatever is put in its place. A folder's identity
/// is the volume serial number and file index of its handle.
/// - Open takes every link on the way and a final one by the trust rule
///   (TrustLink) for kEntries and kList; kRead and kList hold the folder
///   without delete sharing, so that it is neither deleted nor renamed while
///   it is listed. A missing folder is 76, a missing drive 68; a path of the
///   device namespace holds no file of a disk (53).
/// - OpenChild opens the name relative to the holder (NtCreateFile with the
///   holder as root folder): kNever as the entry itself (FILE_OPEN_REPARSE_
///   POINT, OBJ_DONT_REPARSE), null where it is a reparse point (by its
///   handle, or by the holder's last listing: a system that follows a link
///   on every open, as Wine does a Unix link, marks it there only) or no
///   folder; kTrusted through a link the trust rule allows, the owners read
///   from the link's and the holder's handles; kLinks through any link. The
///   folder opened keeps the holder's handle: there is no ".." relative to a
///   handle on Windows, so Parent opens the held parent anew by its handle,
///   and a walk holds one handle per level it is down. The parent of a top
///   is reached through the resolver by the path the top was opened by.
/// - Read lists the held handle (GetFileInformationByHandleEx with
///   FileIdBothDirectoryInfo, into a buffer of the folder handle);
///   FILE_ATTRIBUTE_REPARSE_POINT is a link. List (the folder of a
///   wildcard, a folder's collections) lists the held handle the same way
///   and keeps the entries whose name or short name the pattern matches by
///   the rules of FindFirstFileExW (WinWildcard.h), sorted without regard to
///   case (CompareStringOrdinal, then by code units). Unless links are not
///   followed (kNever), a link counts as what it leads to: the entry opened
///   relative to the holder, following it, and looked at by its handle; one
///   that dangles or cannot be looked at is left out.
/// - KindOf, Stamp and FileSize open the entry relative to the holder and
///   ask its handle (its basic, standard and index information, on the
///   holder's volume); ReadOnly answers from the holder's last listing where
///   the name is in it, and the Remove of that name that follows then
///   clears no read-only bit.
/// - Remove and RemoveFolder open the entry as itself relative to the holder
///   and delete it by its handle: FileDispositionInfoEx with POSIX semantics,
///   or FileDispositionInfo where the system lacks it, the read-only bit of
///   a link, with force of a file, and of a folder, cleared by the handle
///   where it stops the delete. Once the plain disposition has been needed
///   in a folder, its files are opened to be deleted on close
///   (FILE_DELETE_ON_CLOSE), the same in one call less. A folder that RemoveFolder finds to be a
///   reparse point now, or not empty, is left as it is (75).
/// - MakeChild makes the folder relative to the holder (FILE_CREATE).
///   CopyFile holds the source without write or delete sharing, writes the
///   copy into a new file of a fresh name relative to the destination
///   folder, gives it the source's last write time and settable attribute
///   bits, and then renames it into place relative to that folder
///   (NtSetInformationFile, FileRenameInformation with a root folder);
///   through a link only with throughLink. CopyLink copies the reparse data
///   of a symbolic link or junction (FSCTL_GET_REPARSE_POINT) onto a new
///   entry (FSCTL_SET_REPARSE_POINT), 5 where the system makes none. Link
///   gives the file a further name relative to the destination folder
///   (FileLinkInformation). Move renames relative to the destination folder
///   (false across volumes, never replacing: 58); across file systems it
///   copies as CopyFile does and deletes the source by its handle. A
///   folder's owner and permissions are those its place gives it;
///   FinishFolder copies times and the settable attribute bits by handle.
/// - A file with other names is linked to the copy of the first one met. A
///   mounted volume is a reparse point, so a walk never meets the root of a
///   mount as a folder (MountRoot is false).
/// - Failures keep their system cause: the native call and the entry's name
///   relative to the held folder.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/core/FolderHandle.h"
#include "platform/host/win32/WinApi.h"
#include "platform/win32/WinFileOps.h"

namespace platform::win32 {

/// A folder held open. What it holds is never changed once made, so that
/// the folder handles of one walk, which share the handles above them, may
/// be used from several threads (one folder handle by one thread at a time).
struct HeldFolder {
  UniqueHandle h;
  BY_HANDLE_FILE_INFORMATION info{};
  /// The full path a top was opened by; the name of a folder below a top in
  /// the folder it was opened in (for failures only).
  std::wstring name;
  /// The folder it was opened in; null for a top.
  std::shared_ptr<const HeldFolder> up;
};

/// A folder handle of the Windows component: the held folder, and the
/// buffer its listings are read into.
class WinFolder final : public core::FolderHandle {
 public:
  static constexpr std::size_t kListingBytes = 64 * 1024;

  explicit WinFolder(std::shared_ptr<const HeldFolder> held) noexcept : held_(std::move(held)) {}
  HANDLE Get() const noexcept { return held_->h.Get(); }
  const BY_HANDLE_FILE_INFORMATION& Info() const noexcept { return held_->info; }
  const std::wstring& Name() const noexcept { return held_->name; }
  const std::shared_ptr<const HeldFolder>& Held() const noexcept { return held_; }
  /// Whether the system was found to lack the extended disposition
  /// (FileDispositionInfoEx) for this folder's entries: its files are then
  /// deleted as they are opened (FILE_DELETE_ON_CLOSE), which is what the
  /// plain disposition would do, with one call less. Learnt by this handle,
  /// and handed to the handles opened from it.
  bool PlainDisposition() const noexcept { return plainDisposition_; }
  void SetPlainDisposition(bool plain) noexcept { plainDisposition_ = plain; }
  /// The attribute bits of each entry of the last listing of this handle
  /// (Read), by name.
  std::unordered_map<std::string, DWORD>& Listed() noexcept { return listed_; }
  /// The name that ReadOnly said last was no read-only file: its Remove
  /// does not take a read-only bit away, whatever it is asked.
  std::string& NotReadOnly() noexcept { return notReadOnly_; }
  /// The buffer of kListingBytes for the listings of this folder handle.
  void* Listing() {
    if (!listing_) {
      listing_ = std::make_unique<std::max_align_t[]>(kListingBytes / sizeof(std::max_align_t));
    }
    return listing_.get();
  }

 private:
  std::shared_ptr<const HeldFolder> held_;
  std::unique_ptr<std::max_align_t[]> listing_;
  bool plainDisposition_ = false;
  std::unordered_map<std::string, DWORD> listed_;
  std::string notReadOnly_;
};

}  // namespace platform::win32
