// The in-memory component against the conformance suite, in a folder of its
// own tree.
#include "testsupport/Conformance.h"
#include "testsupport/MemoryFileSystem.h"

namespace zk_test {
namespace {

class MemoryScratch final : public Scratch {
 public:
  explicit MemoryScratch(MemoryFileSystem& fs) : tree_(fs.Tree()) { fs.CreateFolder(kRoot); }
  std::string Root() const override { return kRoot; }
  void SetReadOnly(const std::string& path, bool readOnly) override {
    if (readOnly)
      tree_.readOnly.insert(path);
    else
      tree_.readOnly.erase(path);
  }
  void SetSize(const std::string& path, std::int64_t bytes) override { tree_.sizes[path] = bytes; }

 private:
  static constexpr const char* kRoot = "/scratch";
  MemoryTree& tree_;
};

Setup Memory() {
  return {"Memory", [] { return std::make_shared<MemoryFileSystem>(); },
          [](const platform::Ref<platform::FileSystem>& fs) -> std::unique_ptr<Scratch> {
            return std::make_unique<MemoryScratch>(static_cast<MemoryFileSystem&>(*fs));
          },
          [] {
            Traits traits;
            traits.links = false;
            traits.temporaryFolder = false;  // no system behind it
            return traits;
          }()};
}

INSTANTIATE_TEST_SUITE_P(Memory, ComponentConformance, ::testing::Values(Memory()), SetupName);

}  // namespace
}  // namespace zk_test
