#include "platform/win32/WinDrives.h"

#include <limits>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinText.h"

// After <windows.h> (host/win32/WinApi.h), which it needs.
#include <winnetwk.h>

namespace platform::win32 {
namespace {

bool IsSeparator(char c) noexcept { return c == '\\' || c == '/'; }

bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Relies on the key forms of DriveKeyOf, where only a share begins with a backslash.
bool IsShare(const std::string& key) noexcept { return key.size() > 2 && key[0] == '\\'; }

std::wstring RootOf(const std::string& key) { return Wide(key + "\\"); }

// Whether the lettered drive `key` ("C:") is one the system has now.
bool LetterThere(const std::string& key) noexcept {
  // Bit 0 stands for A, so "C:" tests bit 2. The letter must be upper case, as DriveKeyOf makes
  // it: 'c' would shift by 34.
  return (::GetLogicalDrives() >> (key[0] - 'A')) & 1u;
}

// The errors that say a drive has no medium, or one the system cannot
// read yet.
bool MeansNotReady(DWORD error) noexcept {
  return error == ERROR_NOT_READY || error == ERROR_NO_MEDIA_IN_DRIVE ||
         error == ERROR_UNRECOGNIZED_MEDIA || error == ERROR_UNRECOGNIZED_VOLUME;
}

// The errors that say a drive or share is not there (any more).
bool MeansGone(DWORD error) noexcept {
  return error == ERROR_INVALID_DRIVE || error == ERROR_DEV_NOT_EXIST ||
         error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
         error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
         error == ERROR_NETNAME_DELETED;
}

std::int32_t TypeOf(UINT type) noexcept {
  switch (type) {
    case DRIVE_REMOVABLE:
      return drivetype::kRemovable;
    case DRIVE_FIXED:
      return drivetype::kFixed;
    case DRIVE_REMOTE:
      return drivetype::kNetwork;
    case DRIVE_CDROM:
      return drivetype::kCDRom;
    case DRIVE_RAMDISK:
      return drivetype::kRamDisk;
    default:
      return drivetype::kUnknown;
  }
}

// The share a lettered network drive is connected to; "" where the system
// does not say.
std::string ShareOf(const std::string& key) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int tries = 0; tries < 2; ++tries) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const DWORD result = ::WNetGetConnectionW(Wide(key).c_str(), buffer.data(), &length);
    if (result == NO_ERROR) return Utf8(buffer.data());
    if (result != ERROR_MORE_DATA) return {};
    // ERROR_MORE_DATA leaves the needed length in `length`. The loop gives up after the second
    // try, even if the name has grown again.
    buffer.resize(length + 1);
  }
  return {};
}

// Sizes are signed in the interface, so 2^63 bytes or more raise an overflow instead of turning
// negative.
std::int64_t Bytes(const ULARGE_INTEGER& value) {
  if (value.QuadPart > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max())) {
    Raise(err::kOverflow);
  }
  return static_cast<std::int64_t>(value.QuadPart);
}

class WinDrives final : public core::DrivePrimitives {
 public:
  std::vector<std::string> ListDrives() override {
    std::vector<wchar_t> buffer(4 * 26 + 1);
    for (;;) {
      const DWORD length =
          ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
      if (length == 0) RaiseLastError("GetLogicalDriveStringsW", {});
      if (length < buffer.size()) break;
      buffer.resize(length + 1);
    }
    std::vector<std::string> keys;
    for (const wchar_t* root = buffer.data(); *root != L'\0'; root += std::wcslen(root) + 1) {
      std::string key;
      if (DriveKeyOf(Utf8(root), key) == 0) keys.push_back(std::move(key));
    }
    return keys;
  }

  std::int32_t FindDrive(std::string_view driveName, std::string& key) override {
    std::string found;
    if (const std::int32_t failure = DriveKeyOf(driveName, found)) return failure;
    if (!IsShare(found)) {
      if (!LetterThere(found)) return err::kDeviceUnavailable;
    } else if (::GetFileAttributesW(RootOf(found).c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (MeansGone(error)) return err::kDeviceUnavailable;
      if (!MeansNotReady(error) && error != ERROR_ACCESS_DENIED) {
        RaiseError(error, "GetFileAttributesW", RootOf(found));
      }
    }
    key = std::move(found);
    return 0;
  }

  bool Describe(const std::string& key, unsigned wanted, core::DriveFacts& facts) override {
    const std::wstring root = RootOf(key);
    facts = core::DriveFacts{};
    facts.root = key + "\\";
    if (IsShare(key)) {
      facts.type = drivetype::kNetwork;
      facts.shareName = key;
    } else {
      if (!LetterThere(key)) return false;
      facts.letter = key.substr(0, 1);
      if (wanted & (core::drivefact::kType | core::drivefact::kShare)) {
        const UINT type = ::GetDriveTypeW(root.c_str());
        if (type == DRIVE_NO_ROOT_DIR) return false;
        facts.type = TypeOf(type);
        if (type == DRIVE_REMOTE && (wanted & core::drivefact::kShare))
          facts.shareName = ShareOf(key);
      }
    }
    if (!(wanted & (core::drivefact::kMedium | core::drivefact::kVolumeName))) return true;
    wchar_t volume[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!::GetVolumeInformationW(root.c_str(), volume, MAX_PATH + 1, &serial, nullptr, nullptr,
                                 fileSystem, MAX_PATH + 1)) {
      const DWORD error = ::GetLastError();
      if (MeansGone(error)) return false;
      if (!MeansNotReady(error)) RaiseError(error, "GetVolumeInformationW", root);
      facts.ready = false;
      return true;
    }
    facts.ready = true;
    facts.volumeName = Utf8(volume);
    facts.fileSystem = Utf8(fileSystem);
    facts.serial = static_cast<std::int32_t>(serial);
    return true;
  }

  core::DriveSpace SpaceOf(const std::string& key) override {
    if (!IsShare(key) && !LetterThere(key)) Raise(err::kDeviceUnavailable);
    const std::wstring root = RootOf(key);
    ULARGE_INTEGER available{}, total{}, free{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) {
      const DWORD error = ::GetLastError();
      if (MeansGone(error)) {
        Raise(err::kDeviceUnavailable, Cause(error, "GetDiskFreeSpaceExW", root));
      }
      if (MeansNotReady(error)) {
        Raise(err::kDiskNotReady, Cause(error, "GetDiskFreeSpaceExW", root));
      }
      RaiseError(error, "GetDiskFreeSpaceExW", root);
    }
    core::DriveSpace space;
    space.available = Bytes(available);
    space.total = Bytes(total);
    space.free = Bytes(free);
    return space;
  }

  std::string DriveOf(const std::string& full) override {
    std::string_view path = full;
    // The long-path prefix is taken off first: "\\?\C:\a" is judged as "C:\a", and
    // "\\?\UNC\srv\sh\a" as "\\srv\sh\a".
    if (path.substr(0, 4) == "\\\\?\\") {
      path.remove_prefix(4);
      if (path.substr(0, 4) == "UNC\\") return DriveOf("\\\\" + std::string(path.substr(4)));
    }
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
      return std::string(1, Upper(path[0])) + ":";
    }
    if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
      // "\\server\share\...": the first two components.
      const std::size_t server = path.find_first_of("\\/", 2);
      if (server != std::string_view::npos) {
        // In "\\srv\sh\dir" the separators are found at 5 and 8, so the first 8 characters name
        // the share. Without a further separator `share` is npos, and substr takes the whole path.
        const std::size_t share = path.find_first_of("\\/", server + 1);
        std::string key;
        if (DriveKeyOf(path.substr(0, share), key) == 0) return key;
      }
    }
    Raise(err::kDeviceUnavailable);
  }
};

}  // namespace

std::int32_t DriveKeyOf(std::string_view driveName, std::string& key) {
  if (driveName.empty() || driveName.find('\0') != std::string_view::npos) return err::kInvalidCall;
  if (IsLetter(driveName[0]) &&
      (driveName.size() == 1 ||
       (driveName[1] == ':' &&
        (driveName.size() == 2 || (driveName.size() == 3 && IsSeparator(driveName[2])))))) {
    key = std::string(1, Upper(driveName[0])) + ":";
    return 0;
  }
  if (driveName.size() > 2 && IsSeparator(driveName[0]) && IsSeparator(driveName[1])) {
    std::string_view rest = driveName.substr(2);
    if (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
    const std::size_t cut = rest.find_first_of("\\/");
    if (cut == 0 || cut == std::string_view::npos || cut + 1 >= rest.size()) {
      return err::kInvalidCall;
    }
    const std::string_view server = rest.substr(0, cut);
    const std::string_view share = rest.substr(cut + 1);
    if (share.find_first_of("\\/") != std::string_view::npos || server == "?" || server == ".") {
      return err::kInvalidCall;
    }
    key = "\\\\" + std::string(server) + "\\" + std::string(share);
    return 0;
  }
  return err::kInvalidCall;
}

std::unique_ptr<core::DrivePrimitives> MakeWinDrives() { return std::make_unique<WinDrives>(); }

}  // namespace platform::win32
