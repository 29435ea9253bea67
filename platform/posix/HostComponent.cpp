// The composition root of the POSIX component: it tells the registry of
// the host's component. The registration runs from a static initializer of
// this file, before main(); the target zk_host_component names the anchor
// below as undefined to the linker, so this file is always linked into a
// program even though nothing calls into it.
#include "platform/ObjectFactory.h"
#include "platform/posix/NativeFileSystem.h"
#include "zk_posix_export.h"

extern "C" {
// The anchor that keeps this file in every program that links the host's
// component (see zk_host_component in platform/CMakeLists.txt).
ZK_POSIX_EXPORT extern const bool zk_posix_host_component;
const bool zk_posix_host_component =
    (platform::RegisterClass(platform::kFileSystemObjectName, platform::posix::MakeFileSystem),
     true);
}
