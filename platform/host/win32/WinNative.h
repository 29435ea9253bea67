/// \file
/// The native calls of the system that reach an entry relative to a folder
/// handle (ntdll), for the resolver (WinResolve.h) and the tree primitives
/// (platform/win32/WinTrees.cpp): the one place where NTSTATUS values are
/// met and turned into Win32 errors. With them the system's upper case of
/// names, for the wildcards (platform/win32/WinWildcard.h), and
/// the few structures and values of the documented Windows API that the
/// MinGW-w64 headers leave out or hide behind a version test.
#pragma once

#include <string_view>

#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinHandle.h"

namespace platform::win32::native {

/// An NTSTATUS.
using NtStatus = LONG;

inline constexpr NtStatus kSuccess = 0;
inline constexpr NtStatus kInvalidParameter = static_cast<NtStatus>(0xC000000D);
inline constexpr NtStatus kNotSameDevice = static_cast<NtStatus>(0xC00000D4);
inline constexpr NtStatus kNameCollision = static_cast<NtStatus>(0xC0000035);
inline constexpr NtStatus kFileIsADirectory = static_cast<NtStatus>(0xC00000BA);

/// The Win32 error of `status` (RtlNtStatusToDosError).
DWORD ErrorOf(NtStatus status) noexcept;

/// What an entry opened relative to a folder is opened for.
struct OpenFor {
  ACCESS_MASK access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ULONG disposition = 1;  // FILE_OPEN
  ULONG options = 0;      // FILE_* create options, FILE_SYNCHRONOUS_IO_NONALERT always added
  /// The entry itself: a final reparse point is opened as itself
  /// (FILE_OPEN_REPARSE_POINT), and no reparse point is followed on the way
  /// (OBJ_DONT_REPARSE, where the system knows it).
  bool itself = true;
  ULONG attributes = 0;  // FILE_ATTRIBUTE_* of an entry made
};

/// Opens the entry `name` of the folder held by `folder` (an empty name:
/// the folder itself, by a handle of its own) as `how` says, into `out`.
/// With a null `folder` the name is a full NT name ("\??\C:\a"), and
/// OBJ_DONT_REPARSE is not given: the drive letter itself is a link of the
/// object manager, which the flag would not pass. The status of
/// NtCreateFile.
NtStatus OpenAt(HANDLE folder, std::wstring_view name, const OpenFor& how, UniqueHandle& out);

/// Gives the entry held by `entry` the name `name` in the folder held by
/// `folder` (NtSetInformationFile, FileRenameInformation), replacing what
/// has the name only with `replace`. With `link` the entry gets `name` as a
/// further name instead (FileLinkInformation).
NtStatus RenameAt(HANDLE entry, HANDLE folder, std::wstring_view name, bool replace,
                  bool link = false);

/// The file index of the entry held by `h` (NtQueryInformationFile,
/// FileInternalInformation): its node on its volume.
NtStatus IndexOf(HANDLE h, ULONGLONG& index) noexcept;

/// The attribute bits of the entry `name` of the folder held by `folder` as
/// the folder's listing shows them (NtQueryDirectoryFile on a handle of its
/// own, the name its mask), into `attributes`.
NtStatus EntryAttributes(HANDLE folder, std::wstring_view name, ULONG& attributes) noexcept;

/// Whether OBJ_DONT_REPARSE works here: false where the system refused it as
/// an invalid parameter (systems from before it), and on a system that
/// follows a link on every open whatever the flags say (Wine, whose links
/// are the Unix links of its drive folders).
bool StopsAtReparsePoints() noexcept;
/// Whether the system follows a link on every open (Wine): a link shows
/// only in the entry of its folder (EntryAttributes, a listing).
bool FollowsEveryLink() noexcept;

inline constexpr NtStatus kReparsePointEncountered = static_cast<NtStatus>(0xC000050B);

/// The upper case of one UTF-16 unit as the system has it
/// (RtlUpcaseUnicodeChar), by which names compare without case.
wchar_t Upcase(wchar_t c) noexcept;

/// FILE_INFO_BY_HANDLE_CLASS values that minwinbase.h keeps behind a version
/// test, and the extended disposition of the documented API.
inline constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
  DWORD flags;
};
inline constexpr DWORD kDispositionDelete = 0x1;
inline constexpr DWORD kDispositionPosix = 0x2;
inline constexpr DWORD kDispositionIgnoreReadOnly = 0x10;

}  // namespace platform::win32::native
