// The composition root of the Windows component: it tells the registry of
// the host's component. The registration runs from a static initializer of
// this file, before main(); the target zk_host_component names the anchor
// below as undefined to the linker, so this file is always linked into a
// program even though nothing calls into it.
#include "platform/ObjectFactory.h"
#include "platform/win32/WinFileSystem.h"
#include "zk_win32_export.h"

extern "C" {
// The anchor that keeps this file in every program that links the host's
// component (see zk_host_component in platform/CMakeLists.txt).
ZK_WIN32_EXPORT extern const bool zk_win32_host_component;
const bool zk_win32_host_component =
    (platform::RegisterClass(platform::kFileSystemObjectName, platform::win32::MakeFileSystem),
     true);
}
