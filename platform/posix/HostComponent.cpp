// The POSIX component as the host's component: what the registry makes
// under kFileSystemObjectName (see platform/registry/HostComponent.h).
#include "platform/registry/HostComponent.h"

#include "platform/posix/NativeFileSystem.h"
#include "zk_posix_export.h"

namespace platform::host {

// Exported, since the registry is in another library in a shared build.
ZK_POSIX_EXPORT Ref<FileSystem> MakeComponent();

Ref<FileSystem> MakeComponent() { return posix::MakeFileSystem(); }

}  // namespace platform::host
