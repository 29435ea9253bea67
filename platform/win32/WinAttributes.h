// The attribute primitives of the Windows component (platform/core/
// AttributePrimitives.h) over GetFileAttributesExW and SetFileAttributesW,
// on full paths (UTF-8, WinPaths.h). The system's bits are the interface's:
// ReadOnly, Hidden, System, Directory, Archive, Alias (a reparse point:
// a symbolic link or a junction) and Compressed as the system reports them
// for the entry itself; Volume never. ReadOnly, Hidden, System and Archive
// can be set, the system's other settable bits (not content indexed,
// offline, temporary) stay as they are. A change to a link another user
// planted is refused (70), as for every other change (CheckLinkOwner).
// Type comes from the registry's file classes (HKEY_CLASSES_ROOT: ".ext"
// names a class, whose default value describes it; "Directory" for
// folders); an indirect text ("@dll,-id") counts as none.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/AttributePrimitives.h"

namespace platform::win32 {

class WinAttributes final : public core::AttributePrimitives {
 public:
  std::int32_t Settable() const noexcept override;
  bool AttributesOf(const std::string& full, std::int32_t& bits) override;
  bool SetAttributesOf(const std::string& full, std::int32_t bits) override;
  bool LastAccessedOf(const std::string& full, DateTime& when) override;
  std::string TypeOf(const std::string& name, bool folder) override;
};

// The one instance; it holds nothing.
WinAttributes& TheWinAttributes() noexcept;

}  // namespace platform::win32
