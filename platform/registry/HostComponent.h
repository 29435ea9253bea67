/// \file
/// The one function that the host's component target gives the registry:
/// how to make the component of the system being built for. Each system's
/// target defines it in its own HostComponent.cpp (platform/posix/,
/// platform/win32/) and exports it from a shared library; the registry
/// (ObjectFactory.cpp, in the target zk_registry, which links the
/// host's component) asks it once, on its first use. Internal: not installed.
#pragma once

#include "platform/api/FileSystem.h"

namespace platform::host {

/// A new component of the host's system (what kFileSystemObjectName makes
/// until a program registers another class under that name).
Ref<FileSystem> MakeComponent();

}  // namespace platform::host
