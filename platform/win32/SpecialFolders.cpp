#include "platform/win32/SpecialFolders.h"

#include <string>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

// The text a system function writes into a buffer of a size it is given,
// and answers with its length (or, when the buffer is too small, the size
// it needs); 0 for a failure.
template <class Get>
std::string SystemText(const char* call, Get get) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) RaiseLastError(call, {});
    if (length < buffer.size()) return Utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

// The failures that say the file is there but carries no version the
// system can read: no resource of that kind, no program file at all.
bool NoVersion(std::int32_t number) noexcept {
  return number != err::kFileNotFound && number != err::kPathNotFound &&
         number != err::kPermissionDenied && number != err::kDeviceUnavailable &&
         number != err::kDiskNotReady && number != err::kOutOfMemory;
}

class WindowsSpecialFolders final : public core::SpecialPrimitives {
 public:
  std::string SpecialFolder(std::int32_t folder) override {
    switch (folder) {
      case specialfolder::kWindowsFolder:
        return SystemText("GetWindowsDirectoryW",
                          [](wchar_t* b, DWORD n) { return DWORD{::GetWindowsDirectoryW(b, n)}; });
      case specialfolder::kSystemFolder:
        return SystemText("GetSystemDirectoryW",
                          [](wchar_t* b, DWORD n) { return DWORD{::GetSystemDirectoryW(b, n)}; });
      case specialfolder::kTemporaryFolder:
        return SystemText("GetTempPathW", [](wchar_t* b, DWORD n) { return ::GetTempPathW(n, b); });
      default:
        Raise(err::kInvalidCall);
    }
  }

  std::string FileVersion(const std::string& full) override {
    // The version functions map the file as an image by its ordinary name;
    // only a path too long for one takes the "\\?\" form.
    std::wstring path = Wide(full);
    if (path.size() >= MAX_PATH) path = ApiPath(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
      const DWORD error = ::GetLastError();
      if (NoVersion(ErrorNumber(error, Wide(full)))) return {};
      RaiseError(error, "GetFileVersionInfoSizeW", Wide(full));
    }
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
      RaiseLastError("GetFileVersionInfoW", Wide(full));
    void* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", &fixed, &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
      return {};
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
  }
};

}  // namespace

core::SpecialPrimitives& SpecialFolders() noexcept {
  static WindowsSpecialFolders folders;
  return folders;
}

}  // namespace platform::win32
