/// \file
/// The attribute members of the component's files and folders, written once
/// over AttributePrimitives: the bits reported, the bits that can be set,
/// and the fallback text of Type. Every function takes the entry's full
/// path and whether it is a folder, and fails with 53 (a file) or 76 (a
/// folder) where the entry went away, with 5 where the system has no
/// attribute primitives (`system` null).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/FileSystem.h"
#include "platform/core/AttributePrimitives.h"
#include "zk_platform_export.h"

namespace platform::core {

/// The bits of `full` as the system reports them, with Directory set for a
/// folder and cleared for a file, whatever the system says.
ZK_PLATFORM_EXPORT std::int32_t ReadAttributes(AttributePrimitives* system, const std::string& full,
                                               bool folder);

/// Where the system's reads tell what an entry is (ReadsTellKind): the bits
/// as ReadAttributes gives them, of an entry that must be of `kind` (kFile
/// or kFolder); false where it is missing or of another kind.
ZK_PLATFORM_EXPORT bool ReadAttributesOfKind(AttributePrimitives& system, const std::string& full,
                                             EntryKind kind, std::int32_t& bits);

/// Sets the bits of `value` that the system can set (ReadOnly, Hidden,
/// System and Archive at most: Volume, Directory, Alias and Compressed
/// describe what an entry is, and no system lets a program set them) and
/// ignores the rest of `value`, as the platform does.
ZK_PLATFORM_EXPORT void WriteAttributes(AttributePrimitives* system, const std::string& full,
                                        bool folder, std::int32_t value);

/// When `full` was last read.
ZK_PLATFORM_EXPORT DateTime ReadLastAccessed(AttributePrimitives* system, const std::string& full,
                                             bool folder);

/// As ReadAttributesOfKind, for the access time.
ZK_PLATFORM_EXPORT bool ReadLastAccessedOfKind(AttributePrimitives& system, const std::string& full,
                                               EntryKind kind, DateTime& when);

/// The type text of the entry called `name`: the system's, else
/// FallbackType. Without attribute primitives, the fallback (no failure).
ZK_PLATFORM_EXPORT std::string TypeText(AttributePrimitives* system, const std::string& name,
                                        bool folder);

/// What users of the platform see for a type the system does not know:
/// "File Folder" for a folder, "<EXT> File" for a name with an extension
/// (what follows its last dot, in upper case: "a.tar.xyz" is "XYZ File"),
/// "File" for a name without one (no dot, or a dot at its end).
ZK_PLATFORM_EXPORT std::string FallbackType(std::string_view name, bool folder);

}  // namespace platform::core
