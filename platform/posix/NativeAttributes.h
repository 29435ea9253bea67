/// \file
/// The attribute primitives of the POSIX component (platform/core/
/// AttributePrimitives.h), on normalised absolute paths. What each bit means
/// on Linux (docs/component.md, "Attributes, DateLastAccessed, Type and
/// ParentFolder"):
///   ReadOnly    no write permission for the owner (of what a link leads to);
///               setting it takes the write permission of owner, group and
///               others away, clearing it gives the owner's back (only);
///   Hidden      the entry's own name starts with "."; not settable;
///   Directory   a folder (the core sets it); not settable;
///   Archive     every regular file, as a fresh file on Windows has it: Linux
///               keeps no such bit; setting or clearing it is ignored;
///   Alias       the path itself is a symbolic link; not settable;
///   Compressed  the file system's compressed flag (FS_COMPR_FL, as statx
///               reports it) where the file system has one; not settable;
///   System, Volume: never.
/// A change goes through the resolver (host/posix/Resolve.h): a link on the way, or the
/// path itself, is followed only as the trust rule allows (70 otherwise),
/// and the mode is changed on a descriptor of what was reached, opened
/// without following a final link.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/AttributePrimitives.h"

namespace platform::posix {

class NativeAttributes final : public core::AttributePrimitives {
 public:
  std::int32_t Settable() const noexcept override;
  bool AttributesOf(const std::string& full, std::int32_t& bits) override;
  bool SetAttributesOf(const std::string& full, std::int32_t bits) override;
  bool LastAccessedOf(const std::string& full, DateTime& when) override;
  /// Both reads are a statx that gives the entry's type too.
  bool ReadsTellKind() const noexcept override { return true; }
  bool AttributesAndKindOf(const std::string& full, std::int32_t& bits,
                           core::EntryKind& kind) override;
  bool LastAccessedAndKindOf(const std::string& full, DateTime& when,
                             core::EntryKind& kind) override;
  /// The comment of the type that the shared MIME database (MimeTypes.h)
  /// gives the name; for a folder, that of "inode/directory".
  std::string TypeOf(const std::string& name, bool folder) override;
};

/// The one instance; it holds nothing.
NativeAttributes& TheNativeAttributes() noexcept;

}  // namespace platform::posix
