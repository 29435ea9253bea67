/// \file
/// The attribute work behind the Windows component's attribute primitives
/// (platform/core/AttributePrimitives.h, given by WinPrimitives::Attributes),
/// on full paths (host/win32/WinPaths.h), over GetFileAttributesExW and
/// SetFileAttributesW. The system's bits are the interface's: ReadOnly,
/// Hidden, System, Directory, Archive, Alias (a reparse point: a symbolic
/// link or a junction) and Compressed as the system reports them for the
/// entry itself; Volume never. Every function throws platform::Failure with
/// the numbers of host/win32/WinError.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/FileSystem.h"

namespace platform::win32 {

/// The bits that SetAttributesOf can change: ReadOnly, Hidden, System,
/// Archive.
std::int32_t SettableAttributes() noexcept;

/// The attribute bits of `full`; false where it is not there.
bool AttributesOf(const std::wstring& full, std::int32_t& bits);

/// Makes ReadOnly, Hidden, System and Archive of `full` those of `bits`
/// (FILE_ATTRIBUTE_NORMAL where none is left); the system's other settable
/// bits (not content indexed, offline, temporary) stay as they are. The
/// entry is reached through the resolver (host/win32/WinResolve.h) and set
/// by its handle: a link on the way, or a final one, that the trust rule
/// does not follow is 70, as for every other change. False, having changed
/// nothing, where `full` is not there.
bool SetAttributesOf(const std::wstring& full, std::int32_t bits);

/// The last access time of `full`; false where it is not there.
bool LastAccessedOf(const std::wstring& full, DateTime& when);

/// The description of the type of an entry called `name` (a folder when
/// `folder`) from the registry's file classes: HKEY_CLASSES_ROOT ".ext"
/// names a class, whose default value describes it; "Directory" for a
/// folder. "" where there is none; an indirect text ("@dll,-id") counts as
/// none.
std::wstring TypeOf(std::wstring_view name, bool folder);

}  // namespace platform::win32
