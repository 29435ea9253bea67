#include "platform/win32/WinNative.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <memory>

// ntdll's, which winternl.h does not declare.
extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR c);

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

}  // namespace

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
  ULONG attributes = OBJ_CASE_INSENSITIVE | (how.itself ? kDontReparse : 0);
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
      continue;
    }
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
