#include "platform/registry/ObjectFactory.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/api/Failure.h"
#include "platform/registry/HostComponent.h"

namespace platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, FileSystemFactory, std::less<>> classes;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The registry as the program sees it: the host's component is in it from
// the first call on, under kFileSystemObjectName. It is entered once, by the
// first call of either member, so that a class a program registers under
// that name (or its removal) stands from then on.
Registry& Classes() {
  static std::once_flag hostEntered;
  Registry& r = TheRegistry();
  std::call_once(hostEntered, [&r] {
    std::lock_guard lock(r.mutex);
    r.classes.emplace(kFileSystemObjectName, host::MakeComponent);
  });
  return r;
}

}  // namespace

Ref<FileSystem> CreateObject(const std::string& name) {
  FileSystemFactory factory;
  {
    Registry& r = Classes();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    if (it == r.classes.end()) Raise(err::kCantCreateObject);
    factory = it->second;
  }
  Ref<FileSystem> made = factory();
  if (!made) Raise(err::kCantCreateObject);
  return made;
}

FileSystemFactory RegisterClass(const std::string& name, FileSystemFactory factory) {
  Registry& r = Classes();
  std::lock_guard lock(r.mutex);
  FileSystemFactory previous;
  if (auto it = r.classes.find(name); it != r.classes.end()) {
    previous = std::move(it->second);
    r.classes.erase(it);
  }
  if (factory) r.classes.emplace(name, std::move(factory));
  return previous;
}

}  // namespace platform
