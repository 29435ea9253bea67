// The Windows component as the host's component: what the registry makes
// under kFileSystemObjectName (see platform/registry/HostComponent.h).
#include "platform/registry/HostComponent.h"

#include "platform/win32/WinPrimitives.h"
#include "zk_win32_export.h"

namespace platform::host {

// Exported, since the registry is in another library in a shared build.
ZK_WIN32_EXPORT Ref<FileSystem> MakeComponent();

Ref<FileSystem> MakeComponent() { return win32::MakeFileSystem(); }

}  // namespace platform::host
