/// \file
/// Making a component by its registered name.
#pragma once

#include <functional>
#include <string>

#include "FileSystem.h"
#include "zk_platform_export.h"

namespace platform {

/// The name under which the host's file-system component is registered.
inline constexpr const char* kFileSystemObjectName = "Scripting.FileSystemObject";

/// Makes a new component of one registered class.
using FileSystemFactory = std::function<Ref<FileSystem>()>;

/// Makes a new component of the class registered as `name`. An unknown name
/// fails with 429; a factory's own failure passes through.
ZK_PLATFORM_EXPORT Ref<FileSystem> CreateObject(const std::string& name);

/// Registers (or, with an empty factory, removes) a class under `name` and
/// returns the factory it replaces. The host's component (the target
/// zk_host_component: platform/posix/ on Linux) registers itself under
/// kFileSystemObjectName before main() runs; see platform/posix/HostComponent.cpp.
ZK_PLATFORM_EXPORT FileSystemFactory RegisterClass(const std::string& name,
                                                   FileSystemFactory factory);

}  // namespace platform
