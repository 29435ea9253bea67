#include "platform/win32/WinAttributes.h"

#include <vector>

#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinNative.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinResolve.h"
#include "platform/win32/WinFileOps.h"

namespace platform::win32 {
namespace {

constexpr DWORD kReported = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT |
                            FILE_ATTRIBUTE_COMPRESSED;
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// What SetFileAttributesW also takes, kept as the entry has it.
constexpr DWORD kKept =
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

// The bits are cast across without a translation, so a value that differs has to stop the build.
static_assert(FILE_ATTRIBUTE_READONLY == attr::kReadOnly &&
              FILE_ATTRIBUTE_HIDDEN == attr::kHidden && FILE_ATTRIBUTE_SYSTEM == attr::kSystem &&
              FILE_ATTRIBUTE_DIRECTORY == attr::kDirectory &&
              FILE_ATTRIBUTE_ARCHIVE == attr::kArchive &&
              FILE_ATTRIBUTE_REPARSE_POINT == attr::kAlias &&
              FILE_ATTRIBUTE_COMPRESSED == attr::kCompressed);

// The standard information of `full`; false where it is not there.
bool InfoOf(const std::wstring& full, WIN32_FILE_ATTRIBUTE_DATA& data) {
  if (GetFileAttributesExW(ApiPath(full).c_str(), GetFileExInfoStandard, &data)) return true;
  const DWORD error = GetLastError();
  if (IsNotThere(error)) return false;
  RaiseError(error, "GetFileAttributesExW", full);
}

// The default value of the key `key` of HKEY_CLASSES_ROOT; "" where there
// is none, or it is no plain text.
std::wstring ClassText(const std::wstring& key) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return {};
  }
  // A value that grows past the one spare character before the second call makes that call fail,
  // and counts as none.
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(),
                   &got) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring value(text.data());
  if (!value.empty() && value.front() == L'@') return {};  // an indirect text
  return value;
}

}  // namespace

std::int32_t SettableAttributes() noexcept {
  return attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
}

bool AttributesOf(const std::wstring& full, std::int32_t& bits) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!InfoOf(full, data)) return false;
  bits = static_cast<std::int32_t>(data.dwFileAttributes & kReported);
  return true;
}

// The entry is reached through the resolver and its bits set by its
// handle: a link on the way, and a final one, only where the trust rule
// follows it (70).
bool SetAttributesOf(const std::wstring& full, std::int32_t bits) {
  native::OpenFor how;
  how.access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  how.itself = false;
  UniqueHandle h;
  if (const native::NtStatus status = OpenResolved(full, how, !IsRoot(full), h); status < 0) {
    const DWORD e = native::ErrorOf(status);
    if (IsNotThere(e) || e == ERROR_DIRECTORY) return false;
    RaiseError(e, "NtCreateFile", full);
  }
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &basic, sizeof basic)) {
    RaiseLastError("GetFileInformationByHandleEx", full);
  }
  const DWORD before = basic.FileAttributes;
  DWORD after = (before & kKept) | (static_cast<DWORD>(bits) & kSettable);
  if ((before & (kKept | kSettable)) == after) return true;
  if (after == 0) after = FILE_ATTRIBUTE_NORMAL;
  FILE_BASIC_INFO set{};
  set.FileAttributes = after;
  if (!SetFileInformationByHandle(h.Get(), FileBasicInfo, &set, sizeof set)) {
    RaiseLastError("SetFileInformationByHandle", full);
  }
  return true;
}

bool LastAccessedOf(const std::wstring& full, DateTime& when) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!InfoOf(full, data)) return false;
  when = FromFileTime(data.ftLastAccessTime);
  return true;
}

// Takes two lookups for a file: "notes.txt" reads ".txt", and the class name found there, say
// "txtfile", is read for the description. A name without a dot, or ending in one, has no type.
std::wstring TypeOf(std::wstring_view name, bool folder) {
  if (folder) return ClassText(L"Directory");
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos || dot + 1 == name.size()) return {};
  const std::wstring className = ClassText(std::wstring(name.substr(dot)));
  // A backslash would make the class name a path to some deeper key.
  if (className.empty() || className.find(L'\\') != std::wstring::npos) return {};
  return ClassText(className);
}

}  // namespace platform::win32
