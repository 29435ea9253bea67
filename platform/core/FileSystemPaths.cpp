// The defaults of the component's path texts, file versions and text
// streams in a chosen form (FileSystem.h): the text routines of
// platform/core/PathText.h in the component's syntax, the answer of a
// component that knows no version information, and OpenTextFile in the
// component's own form.
#include "platform/api/FileSystem.h"
#include "platform/core/PathText.h"

namespace platform {

std::string FileSystem::BuildPath(const std::string& path, const std::string& name) {
  return core::pathtext::BuildPath(Syntax(), path, name);
}

std::string FileSystem::GetFileName(const std::string& path) {
  return core::pathtext::GetFileName(Syntax(), path);
}

std::string FileSystem::GetBaseName(const std::string& path) {
  return core::pathtext::GetBaseName(Syntax(), path);
}

std::string FileSystem::GetExtensionName(const std::string& path) {
  return core::pathtext::GetExtensionName(Syntax(), path);
}

std::string FileSystem::GetParentFolderName(const std::string& path) {
  return core::pathtext::GetParentFolderName(Syntax(), path);
}

std::string FileSystem::GetDriveName(const std::string& path) {
  return core::pathtext::GetDriveName(Syntax(), path);
}

std::string FileSystem::GetTempName() { return core::pathtext::GetTempName(); }

std::string FileSystem::GetAbsolutePathName(const std::string& path) {
  return core::pathtext::GetAbsolutePathName(Syntax(), path, GetFolder(".")->Path());
}

Ref<TextStream> FileSystem::OpenTextFile(const std::string& path, std::int32_t ioMode, bool create,
                                         std::int32_t format) {
  if (format != tristate::kUseDefault) Raise(err::kInvalidCall);
  return OpenTextFile(path, ioMode, create);
}

std::string FileSystem::GetFileVersion(const std::string& path) {
  GetFile(path);
  return {};
}

}  // namespace platform
