#include "platform/host/win32/WinNative.h"

#include <winternl.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

// ntdll's, which winternl.h does not declare.
extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR c);

// The listing of a folder by its handle, which winternl.h does not declare.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apcContext, PIO_STATUS_BLOCK io,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS what, BOOLEAN single,
                                               PUNICODE_STRING mask, BOOLEAN restart);

namespace platform::win32::native {
namespace {

// OBJ_DONT_REPARSE of the object attributes: no reparse point is followed
// while the name is resolved (systems from before it refuse it as an
// invalid parameter).
constexpr ULONG kDontReparse = 0x1000;

// FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION (one layout), and
// their classes of NtSetInformationFile.
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  WCHAR fileName[1];
};
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kFileLinkInformation = 11;

constexpr ULONG kFileInternalInformation = 6;

// Set once a system refused OBJ_DONT_REPARSE.
std::atomic<bool> dontReparseRefused{false};

// FILE_DIRECTORY_INFORMATION, up to the attributes, and its class.
struct DirectoryInformation {
  ULONG nextEntryOffset;
  ULONG fileIndex;
  LARGE_INTEGER creationTime;
  LARGE_INTEGER lastAccessTime;
  LARGE_INTEGER lastWriteTime;
  LARGE_INTEGER changeTime;
  LARGE_INTEGER endOfFile;
  LARGE_INTEGER allocationSize;
  ULONG fileAttributes;
  ULONG fileNameLength;
  WCHAR fileName[1];
};
constexpr ULONG kFileDirectoryInformation = 1;

FARPROC NtdllFunction(const char* name) noexcept {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name);
}

}  // namespace

bool FollowsEveryLink() noexcept {
  static const bool wine = NtdllFunction("wine_get_version") != nullptr;
  return wine;
}

bool StopsAtReparsePoints() noexcept { return !dontReparseRefused && !FollowsEveryLink(); }

// A listing of a handle of its own with the name as its mask (a system may
// take the mask of a handle's first listing only). Wine answers no look
// relative to a folder (NtQueryFullAttributesFile with a root folder finds
// nothing), but lists.
NtStatus EntryAttributes(HANDLE folder, std::wstring_view name, ULONG& attributes) noexcept {
  OpenFor how;
  how.access = FILE_LIST_DIRECTORY;
  how.options = FILE_DIRECTORY_FILE;
  UniqueHandle listing;
  if (const NtStatus status = OpenAt(folder, L"", how, listing); status < 0) return status;
  UNICODE_STRING mask;
  mask.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  mask.MaximumLength = mask.Length;
  mask.Buffer = const_cast<PWSTR>(name.data());
  alignas(8) BYTE buffer[sizeof(DirectoryInformation) + 512 * sizeof(WCHAR)];
  IO_STATUS_BLOCK io{};
  const NtStatus status = NtQueryDirectoryFile(
      listing.Get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
      static_cast<FILE_INFORMATION_CLASS>(kFileDirectoryInformation), TRUE, &mask, TRUE);
  if (status >= 0) attributes = reinterpret_cast<DirectoryInformation*>(buffer)->fileAttributes;
  return status;
}

NtStatus IndexOf(HANDLE h, ULONGLONG& index) noexcept {
  LARGE_INTEGER number{};
  IO_STATUS_BLOCK io{};
  const NtStatus status =
      NtQueryInformationFile(h, &io, &number, sizeof number,
                             static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation));
  if (status >= 0) index = static_cast<ULONGLONG>(number.QuadPart);
  return status;
}

DWORD ErrorOf(NtStatus status) noexcept { return RtlNtStatusToDosError(status); }

wchar_t Upcase(wchar_t c) noexcept { return RtlUpcaseUnicodeChar(c); }

NtStatus OpenAt(HANDLE folder, std::wstring_view name, const OpenFor& how, UniqueHandle& out) {
  UNICODE_STRING text;
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  text.Buffer = const_cast<PWSTR>(name.data());
  const ULONG options =
      how.options | FILE_SYNCHRONOUS_IO_NONALERT | (how.itself ? FILE_OPEN_REPARSE_POINT : 0);
  // A name relative to a folder only: a full name starts at a link of the
  // object manager ("\\??\\C:"), where the flag would stop it.
  ULONG attributes =
      OBJ_CASE_INSENSITIVE | (how.itself && folder && !dontReparseRefused ? kDontReparse : 0);
  bool retried = false;
  for (;;) {
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, attributes, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    const NtStatus status =
        NtCreateFile(&h, how.access | SYNCHRONIZE, &object, &io, nullptr, how.attributes, how.share,
                     how.disposition, options, nullptr, 0);
    if (status == kInvalidParameter && (attributes & kDontReparse)) {
      attributes &= ~kDontReparse;
      retried = true;
      continue;
    }
    // The flag was what the system refused (not the name, say): it is not
    // given again.
    if (retried && status != kInvalidParameter) dontReparseRefused = true;
    if (status >= 0) out = UniqueHandle(h);
    return status;
  }
}

NtStatus RenameAt(HANDLE entry, HANDLE folder, std::wstring_view name, bool replace, bool link) {
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  const std::size_t size = offsetof(RenameInformation, fileName) + bytes + sizeof(wchar_t);
  auto storage = std::make_unique<std::max_align_t[]>(size / sizeof(std::max_align_t) + 1);
  auto* info = reinterpret_cast<RenameInformation*>(storage.get());
  info->replaceIfExists = replace ? TRUE : FALSE;
  info->rootDirectory = folder;
  info->fileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->fileName, name.data(), bytes);
  info->fileName[name.size()] = L'\0';
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(
      entry, &io, info, static_cast<ULONG>(size),
      static_cast<FILE_INFORMATION_CLASS>(link ? kFileLinkInformation : kFileRenameInformation));
}

}  // namespace platform::win32::native
