/// \file
/// pFile, the wrapper of a file object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fsobj/pTextStream.h"
#include "platform/api/FileSystem.h"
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
  /// @{ Attributes and the reads beside them.
  /// The attribute bits (platform::attr: ReadOnly 1, Hidden 2, System 4,
  /// Archive 32, Alias 1024, Compressed 2048; the component's documentation
  /// gives their meaning on each system).
  std::int32_t Attributes() const;
  /// Sets the bits the system lets a program set (ReadOnly, Hidden, System,
  /// Archive at most) to those of `Value`; the others are ignored. A change
  /// the system refuses fails with 70.
  void Attributes(std::int32_t Value) const;
  /// When the file was last read, as far as the file system records it.
  platform::DateTime DateLastAccessed() const;
  /// The system's description of the file's type; "TXT File" for an
  /// extension the system does not know, "File" without one.
  std::string Type() const;
  /// The folder that holds the file, the component's own object.
  platform::Ref<platform::Folder> ParentFolder() const;
  /// @}

  /// @{
  /// The file copied, moved and opened (the file's name is a name, never a
  /// wildcard). Failures pass to the caller as every member's do.
  /// Copies the file to Destination (a folder receives it under its name);
  /// an existing file is replaced only with OverWrite (else 58).
  void Copy(const std::string& Destination, bool OverWrite = true) const;
  /// Moves the file, never replacing (58); Obj is then bound to its new path.
  void Move(const std::string& Destination) const;
  /// Opens the file as a text stream in IOMode (1 read, 2 write, 8 append)
  /// in a new wrapper, in Format (platform::tristate: -2 the default, -1
  /// UTF-16LE with a byte-order mark, 0 the system's 8-bit form; any other
  /// fails with 5).
  std::shared_ptr<pTextStream> OpenAsTextStream(
      std::int32_t IOMode = platform::iomode::kForReading,
      std::int32_t Format = platform::tristate::kUseDefault) const;
  /// @}
  /// True exactly when Obj holds an object. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }

  /// @{ Drives.
  /// The drive that holds the file, the component's own object.
  platform::Ref<platform::Drive> Drive() const;
  /// @}
};
