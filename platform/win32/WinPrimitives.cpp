#include "platform/win32/WinPrimitives.h"

#include <utility>

#include "platform/api/Failure.h"
#include "platform/core/AttributePrimitives.h"
#include "platform/core/Component.h"
#include "platform/host/EventPump.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinError.h"
#include "platform/host/win32/WinNative.h"
#include "platform/host/win32/WinPaths.h"
#include "platform/host/win32/WinResolve.h"
#include "platform/host/win32/WinText.h"
#include "platform/win32/WinAnsiCodec.h"
#include "platform/win32/WinAttributes.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinStandardChannel.h"
#include "platform/win32/WinTextStream.h"

namespace platform::win32 {
namespace {

// What the system says of `path` now: the error of a look at its
// attributes, or 0 where it answers.
DWORD ErrorNow(const std::wstring& path) {
  return GetFileAttributesW(ApiPath(path).c_str()) == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
}

}  // namespace

std::int32_t WinPrimitives::Locate(std::string_view text, core::Location& out) noexcept {
  try {
    FullPath path = CheckedPath(text);
    out.full = Utf8(path.full);
    out.folderOnly = path.folderOnly;
    return 0;
  } catch (...) {
    return CurrentFailure().Number();
  }
}

std::string WinPrimitives::ParentOf(const std::string& full) {
  return Utf8(win32::ParentOf(Wide(full)));
}

bool WinPrimitives::IsRoot(const std::string& full) noexcept {
  try {
    return win32::IsRoot(Wide(full));
  } catch (...) {
    return false;  // no full path the component made
  }
}

core::EntryKind WinPrimitives::Probe(const std::string& full) { return win32::Probe(Wide(full)); }

bool WinPrimitives::StatusOf(const std::string& full, core::Status& status) {
  Status s;
  if (!win32::StatusOf(Wide(full), s)) return false;
  status = s;
  return true;
}

void WinPrimitives::RaiseMissing(const std::string& full, core::EntryKind wanted) {
  const std::wstring path = Wide(full);
  // The cause is what the system says of the path now.
  const DWORD error = ErrorNow(path);
  if (wanted == core::EntryKind::kFolder) {
    Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path), Cause(error, "GetFileAttributesW", path));
  }
  RaiseFileMissing(path, "GetFileAttributesW", error);
}

std::string WinPrimitives::StoredName(const std::string& full) {
  return Utf8(win32::StoredName(Wide(full)));
}

std::string WinPrimitives::ShortPathOf(const std::string& full) {
  return Utf8(win32::ShortPathOf(Wide(full)));
}

// One NtCreateFile by the path (OpenByPath: relative to the drive's root
// with OBJ_DONT_REPARSE where the system stops at reparse points): a level
// that is there is refused (58) at the cost of CreateDirectoryW, and a new
// level is made where no reparse point lies on the way. Where one does, the level is
// made relative to the folder that holds it, reached through the resolver.
// A system that does not stop at reparse points (Wine, Windows before 1803)
// makes the level by its path all the same; where it was made through a
// link (the system gives it another path, or none), it is removed again at
// once, by its handle, and made through the resolver instead. The chain's
// memory is not needed here, and `made` is left as it is.
std::int32_t WinPrimitives::TryMakeFolder(const std::string& full,
                                          core::MadeFolders& /*made*/) noexcept {
  try {
    const std::wstring path = Wide(full);
    // A device is no folder to make.
    if (IsDevicePath(path)) return err::kBadFileName;
    if (win32::IsRoot(path)) {
      if (win32::Probe(path) == core::EntryKind::kFolder) return err::kFileAlreadyExists;
      return ErrorNumber(ERROR_PATH_NOT_FOUND, path);
    }
    native::OpenFor how;
    how.access =
        FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | (native::StopsAtReparsePoints() ? 0 : DELETE);
    how.disposition = FILE_CREATE;
    how.options = FILE_DIRECTORY_FILE;
    UniqueHandle made;
    bool vouched = false;
    native::NtStatus status = OpenByPath(path, how, made, vouched);
    if (status >= 0) {
      if (vouched) return 0;
      FILE_DISPOSITION_INFO gone{TRUE};
      if (!SetFileInformationByHandle(made.Get(), FileDispositionInfo, &gone, sizeof gone)) {
        return ErrorNumber(GetLastError(), path);
      }
      made.Close();
    } else if (status != native::kReparsePointEncountered) {
      return ErrorNumber(native::ErrorOf(status), path);
    }
    how.access = FILE_LIST_DIRECTORY;
    status = OpenResolved(path, how, false, made);
    return status < 0 ? ErrorNumber(native::ErrorOf(status), path) : 0;
  } catch (...) {
    return CurrentFailure().Number();
  }
}

void WinPrimitives::PumpEvents() { DoEvents(); }

std::unique_ptr<core::ByteChannel> WinPrimitives::StandardStream(std::int32_t which) {
  return StandardChannel(which);
}

std::shared_ptr<const core::EightBitCodec> WinPrimitives::EightBitText() { return AnsiCodec(); }

std::unique_ptr<core::ByteChannel> WinPrimitives::OpenFile(const std::string& full,
                                                           std::int32_t ioMode, bool create) {
  return OpenFileChannel(Wide(full), ioMode, create);
}

// The attribute primitives: the full paths turned into UTF-16 as every
// primitive turns them, the work in WinAttributes.cpp.
class WinAttributePrimitives final : public core::AttributePrimitives {
 public:
  std::int32_t Settable() const noexcept override { return SettableAttributes(); }
  bool AttributesOf(const std::string& full, std::int32_t& bits) override {
    return win32::AttributesOf(Wide(full), bits);
  }
  bool SetAttributesOf(const std::string& full, std::int32_t bits) override {
    return win32::SetAttributesOf(Wide(full), bits);
  }
  bool LastAccessedOf(const std::string& full, DateTime& when) override {
    return win32::LastAccessedOf(Wide(full), when);
  }
  std::string TypeOf(const std::string& name, bool folder) override {
    return Utf8(win32::TypeOf(Wide(name), folder));
  }
};

core::AttributePrimitives* WinPrimitives::Attributes() {
  static WinAttributePrimitives attributes;
  return &attributes;
}

Ref<FileSystem> MakeFileSystem() { return core::MakeComponent(std::make_shared<WinPrimitives>()); }

}  // namespace platform::win32
