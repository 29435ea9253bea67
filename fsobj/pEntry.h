/// \file
/// pEntry, what the wrappers of a file and of a folder share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pEntry: the members that pFile and pFolder share, over the wrapped
/// object `Obj` (a platform::File or a platform::Folder, which share them
/// as platform::Entry). The library makes its two instances, and only
/// those: pEntry<platform::File> and pEntry<platform::Folder>.
///
/// No member captures a failure: a failure of the component, or 91 on an
/// empty wrapper, passes to the caller and no last-error text changes.
template <class T>
class ZK_FSOBJ_EXPORT pEntry {
 public:
  /// The wrapped object; empty when the wrapper is made. Anyone may assign
  /// it.
  platform::Ref<T> Obj;

  /// The name, without the folder that holds it.
  std::string Name() const;
  /// The full path.
  std::string Path() const;
  /// The short (8.3) name where the system has one, else Name().
  std::string ShortName() const;
  /// The short (8.3) path where the system has one, else Path().
  std::string ShortPath() const;
  /// When the entry was created (where the file system records it).
  platform::DateTime DateCreated() const;
  /// When a file's content, or a folder's entries, were last changed.
  platform::DateTime DateLastModified() const;
  /// A file's size in bytes, a folder's the bytes of every file below it;
  /// beyond 2,147,483,647 fails with 6 (Overflow). Obj's own Size gives
  /// the 64-bit number.
  std::int32_t Size() const;
  /// The folder that holds the entry, the component's own object; an
  /// empty reference for a root folder.
  platform::Ref<platform::Folder> ParentFolder() const;

  /// @{ Attributes and the reads beside them.
  /// The attribute bits (platform::attr: ReadOnly 1, Hidden 2, System 4,
  /// Directory 16 for a folder and only for one, Archive 32, Alias 1024,
  /// Compressed 2048; the component's documentation gives their meaning
  /// on each system).
  std::int32_t Attributes() const;
  /// Sets the bits the system lets a program set (ReadOnly, Hidden, System,
  /// Archive at most) to those of `Value`; the others are ignored. A change
  /// the system refuses fails with 70.
  void Attributes(std::int32_t Value) const;
  /// When the entry was last read, as far as the file system records it.
  platform::DateTime DateLastAccessed() const;
  /// The system's description of the entry's type: for a file "TXT File"
  /// for an extension the system does not know, "File" without one; for a
  /// folder "File Folder" where the system has no description of its own.
  std::string Type() const;
  /// @}

  /// @{
  /// The entry copied, moved and deleted (its name is a name, never a
  /// wildcard; a folder as pFileSystemObject::CopyFolder, MoveFolder and
  /// DeleteFolder). Failures pass to the caller as every member's do.
  /// Copies the entry to Destination (a folder there receives a file
  /// under its name; a folder is copied with everything in it); an
  /// existing file is replaced only with OverWrite (else 58).
  void Copy(const std::string& Destination, bool OverWrite = true) const;
  /// Moves the entry, never replacing (58); Obj is then bound to its new
  /// path.
  void Move(const std::string& Destination) const;
  /// Deletes the entry, a folder with everything in it; a read-only file
  /// goes only with Force. Obj stays as it is (IsObjReady stays True).
  void Delete(bool Force = false) const;
  /// @}

  /// @{ Drives.
  /// The drive that holds the entry, the component's own object.
  platform::Ref<platform::Drive> Drive() const;
  /// @}

  /// True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }
};

/// @{ The two instances, made in the library.
extern template class pEntry<platform::File>;
extern template class pEntry<platform::Folder>;
/// @}
