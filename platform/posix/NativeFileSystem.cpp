#include "platform/posix/NativeFileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/core/Component.h"
#include "platform/host/EventPump.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/Paths.h"
#include "platform/posix/Inspect.h"
#include "platform/posix/NativeAttributes.h"
#include "platform/posix/NativeDrives.h"
#include "platform/posix/NativeTextStream.h"
#include "platform/posix/PosixPrimitives.h"
#include "platform/posix/SpecialFolders.h"
#include "platform/posix/StandardChannel.h"

namespace platform::posix {

// The paths, looks and services of the POSIX primitives; the folders held
// open are PosixFolders.cpp's.
PosixPrimitives::PosixPrimitives() : drives_(MakeNativeDrives()) {}
PosixPrimitives::~PosixPrimitives() = default;

std::int32_t PosixPrimitives::Locate(std::string_view text, core::Location& out) noexcept {
  return TryNormalise(text, out);
}

std::string PosixPrimitives::ParentOf(const std::string& full) { return posix::ParentOf(full); }

core::EntryKind PosixPrimitives::Probe(const std::string& full) { return posix::Probe(full); }

bool PosixPrimitives::StatusOf(const std::string& full, core::Status& status) {
  return posix::StatusOf(full, status);
}

void PosixPrimitives::RaiseMissing(const std::string& full, core::EntryKind wanted) {
  // The cause is what the system says of the path now.
  struct stat st;
  const int e = ::stat(full.c_str(), &st) != 0 ? errno : 0;
  if (wanted == core::EntryKind::kFile) RaiseFileMissing(full, "stat", e);
  Raise(err::kPathNotFound, Cause(e, "stat", full));
}

std::string PosixPrimitives::StoredName(const std::string& full) {
  return std::string(LastComponent(full));
}

std::unique_ptr<core::ByteChannel> PosixPrimitives::OpenFile(const std::string& full,
                                                             std::int32_t ioMode, bool create) {
  return OpenTextChannel(full, ioMode, create);
}

void PosixPrimitives::PumpEvents() { DoEvents(); }

std::unique_ptr<core::ByteChannel> PosixPrimitives::StandardStream(std::int32_t which) {
  return StandardChannel(which);
}

// Attributes (NativeAttributes.h).
core::AttributePrimitives* PosixPrimitives::Attributes() { return &TheNativeAttributes(); }

// The temporary folder; no Windows or system folder, no file versions.
core::SpecialPrimitives* PosixPrimitives::Special() noexcept { return &SpecialFolders(); }

Ref<FileSystem> MakeFileSystem() {
  return core::MakeComponent(std::make_shared<PosixPrimitives>());
}

}  // namespace platform::posix
