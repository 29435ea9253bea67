#include "platform/win32/WinPrimitives.h"

#include "platform/win32/WinAnsiCodec.h"
#include "platform/win32/WinStandardChannel.h"

#include <utility>

#include "platform/Failure.h"
#include "platform/core/AttributePrimitives.h"
#include "platform/core/Component.h"
#include "platform/win32/WinAnsiCodec.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinAttributes.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFileOps.h"
#include "platform/win32/WinPaths.h"
#include "platform/win32/WinStandardChannel.h"
#include "platform/win32/WinText.h"
#include "platform/win32/WinTextStream.h"

namespace platform::win32 {
namespace {

// What the system says of `path` now: the error of a look at its
// attributes, or 0 where it answers.
DWORD ErrorNow(const std::wstring& path) {
  return GetFileAttributesW(ApiPath(path).c_str()) == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
}

// A folder opened once: its full path in the system's form, and the handle
// that holds it where the operation lists it.
class HeldFolder final : public core::OpenFolder {
 public:
  HeldFolder(std::wstring full, UniqueHandle hold) noexcept
      : full_(std::move(full)), hold_(std::move(hold)) {}

  // The full path of the entry `name` (UTF-8) of the folder.
  std::wstring At(const std::string& name) const { return Join(full_, Wide(name)); }
  const std::wstring& Full() const noexcept { return full_; }

 private:
  std::wstring full_;
  UniqueHandle hold_;  // empty where the folder is not held
};

HeldFolder& Held(core::OpenFolder& folder) noexcept { return static_cast<HeldFolder&>(folder); }

std::unique_ptr<core::OpenFolder> Opened(std::wstring full, UniqueHandle hold = {}) {
  return std::make_unique<HeldFolder>(std::move(full), std::move(hold));
}

// The last full path Locate made on this thread, in both forms: every
// operation locates its path and then hands that same path to a primitive,
// which takes its UTF-16 form from here instead of converting it again.
struct Located {
  std::string utf8;
  std::wstring wide;
};
thread_local Located lastLocated;

// The UTF-16 form of the full path `full`.
std::wstring WideOf(const std::string& full) {
  if (full == lastLocated.utf8) return lastLocated.wide;
  return Wide(full);
}

std::vector<std::string> Utf8All(const std::vector<std::wstring>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::wstring& name : names) out.push_back(Utf8(name));
  return out;
}

}  // namespace

std::int32_t WinPrimitives::Locate(std::string_view text, core::Location& out) noexcept {
  try {
    FullPath path = CheckedPath(text);
    out.full = Utf8(path.full);
    out.folderOnly = path.folderOnly;
    lastLocated.utf8 = out.full;
    lastLocated.wide = std::move(path.full);
    return 0;
  } catch (...) {
    return CurrentFailure().Number();
  }
}

std::string WinPrimitives::ParentOf(const std::string& full) {
  return Utf8(win32::ParentOf(WideOf(full)));
}

bool WinPrimitives::IsRoot(const std::string& full) noexcept {
  try {
    return win32::IsRoot(WideOf(full));
  } catch (...) {
    return false;  // no full path the component made
  }
}

core::Kind WinPrimitives::Probe(const std::string& full) { return win32::Probe(WideOf(full)); }

bool WinPrimitives::StatusOf(const std::string& full, core::Status& status) {
  Status s;
  if (!win32::StatusOf(WideOf(full), s)) return false;
  status = s;
  return true;
}

void WinPrimitives::RaiseMissing(const std::string& full, core::Kind wanted) {
  const std::wstring path = WideOf(full);
  // The cause is what the system says of the path now.
  const DWORD error = ErrorNow(path);
  if (wanted == core::Kind::kFolder) {
    Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path), Cause(error, "GetFileAttributesW", path));
  }
  RaiseFileMissing(path, "GetFileAttributesW", error);
}

std::string WinPrimitives::StoredName(const std::string& full) {
  return Utf8(win32::StoredName(WideOf(full)));
}

std::string WinPrimitives::ShortPathOf(const std::string& full) {
  return Utf8(win32::ShortPathOf(WideOf(full)));
}

std::unique_ptr<core::OpenFolder> WinPrimitives::Open(const std::string& full,
                                                      core::Access access) {
  std::wstring path = WideOf(full);
  // A path of the device namespace holds no file of a disk.
  if (IsDevicePath(path)) Raise(err::kFileNotFound);
  if (access == core::Access::kEntries) {
    // Each entry is reached by its path; the folder need not be held.
    if (win32::Probe(path) != core::Kind::kFolder) {
      Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path),
            Cause(ErrorNow(path), "GetFileAttributesW", path));
    }
    return Opened(std::move(path));
  }
  UniqueHandle hold = HoldFolder(path);
  if (!hold) {
    Raise(ErrorNumber(ERROR_PATH_NOT_FOUND, path), Cause(GetLastError(), "CreateFileW", path));
  }
  return Opened(std::move(path), std::move(hold));
}

std::unique_ptr<core::OpenFolder> WinPrimitives::TryOpenChild(core::OpenFolder& holder,
                                                              const std::string& name) {
  std::wstring path = Held(holder).At(name);
  if (win32::Probe(path) != core::Kind::kFolder) return nullptr;
  return Opened(std::move(path));
}

std::vector<std::string> WinPrimitives::List(core::OpenFolder& folder, core::Kind kind,
                                             std::string_view pattern) {
  const std::wstring& full = Held(folder).Full();
  if (pattern.empty()) return Utf8All(ListFolder(full, kind));
  return Utf8All(ListFolder(full, kind, Wide(pattern)));
}

core::Kind WinPrimitives::KindAt(core::OpenFolder& folder, const std::string& name) {
  return win32::Probe(Held(folder).At(name));
}

bool WinPrimitives::ReadOnlyAt(core::OpenFolder& folder, const std::string& name) {
  return IsReadOnly(Held(folder).At(name));
}

bool WinPrimitives::ReadTree(core::OpenFolder& folder, std::vector<core::TreeEntry>& entries) {
  return ReadTreeEntries(Held(folder).Full(), entries);
}

std::unique_ptr<core::OpenFolder> WinPrimitives::OpenTreeChild(core::OpenFolder& holder,
                                                               const std::string& name) {
  // Named by its path: ReadTree finds out whether it is still there.
  return Opened(Held(holder).At(name));
}

void WinPrimitives::CopyAt(core::OpenFolder& from, const std::string& name, core::OpenFolder& to,
                           const std::string& toName, bool overwrite) {
  CopyOne(Held(from).At(name), Held(to).At(toName), overwrite);
}

void WinPrimitives::MoveAt(core::OpenFolder& from, const std::string& name, core::OpenFolder& to,
                           const std::string& toName) {
  MoveOne(Held(from).At(name), Held(to).At(toName));
}

void WinPrimitives::DeleteAt(core::OpenFolder& folder, const std::string& name, bool force) {
  DeleteOne(Held(folder).At(name), force);
}

void WinPrimitives::DeleteListedAt(core::OpenFolder& folder, const std::string& name, bool force) {
  DeleteOne(Held(folder).At(name), force);
}

std::int32_t WinPrimitives::MakeFolder(const std::string& full) noexcept {
  try {
    const std::wstring path = WideOf(full);
    // A device is no folder to make.
    if (IsDevicePath(path)) return err::kBadFileName;
    if (win32::IsRoot(path)) {
      if (win32::Probe(path) == core::Kind::kFolder) return err::kFileAlreadyExists;
      return ErrorNumber(ERROR_PATH_NOT_FOUND, path);
    }
    if (CreateDirectoryW(ApiPath(path).c_str(), nullptr)) return 0;
    return ErrorNumber(GetLastError(), path);
  } catch (...) {
    return CurrentFailure().Number();
  }
}

std::unique_ptr<core::ByteChannel> WinPrimitives::StandardStream(std::int32_t which) {
  return StandardChannel(which);
}

std::shared_ptr<const core::EightBitCodec> WinPrimitives::EightBitText() { return AnsiCodec(); }

std::unique_ptr<core::ByteChannel> WinPrimitives::OpenFile(const std::string& full,
                                                           std::int32_t ioMode, bool create) {
  return OpenFileChannel(WideOf(full), ioMode, create);
}

// The attribute primitives: the full paths in UTF-16 as every primitive
// takes them, the work in WinAttributes.cpp.
class WinAttributePrimitives final : public core::AttributePrimitives {
 public:
  std::int32_t Settable() const noexcept override { return SettableAttributes(); }
  bool AttributesOf(const std::string& full, std::int32_t& bits) override {
    return win32::AttributesOf(WideOf(full), bits);
  }
  bool SetAttributesOf(const std::string& full, std::int32_t bits) override {
    return win32::SetAttributesOf(WideOf(full), bits);
  }
  bool LastAccessedOf(const std::string& full, DateTime& when) override {
    return win32::LastAccessedOf(WideOf(full), when);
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
