/// \file
/// Making a component by its registered name.
#pragma once

#include <functional>
#include <string>

#include "platform/api/FileSystem.h"
#include "zk_registry_export.h"

namespace platform {

/// The name under which the host's file-system component is registered.
inline constexpr const char* kFileSystemObjectName = "Scripting.FileSystemObject";

/// Makes a new component of one registered class.
using FileSystemFactory = std::function<Ref<FileSystem>()>;

/// Makes a new component of the class registered as `name`. An unknown name
/// fails with 429; a factory's own failure passes through.
/// kFileSystemObjectName makes the host's component (the POSIX component on
/// Linux, the Windows component on Windows) unless the program registered
/// another class under it: the registry holds the host's component from its
/// first use on, whether or not the program makes a pFileSystemObject.
/// Linking Zelkarin::registry (the registry, which links the host's
/// component) is all it takes.
ZK_REGISTRY_EXPORT Ref<FileSystem> CreateObject(const std::string& name);

/// Registers (or, with an empty factory, removes) a class under `name` and
/// returns the factory it replaces. Under kFileSystemObjectName that is the
/// host's component's factory until a class is registered there, even
/// before the first CreateObject(); a class registered or removed under that
/// name stays so, the host's component does not come back by itself.
ZK_REGISTRY_EXPORT FileSystemFactory RegisterClass(const std::string& name,
                                                   FileSystemFactory factory);

}  // namespace platform
