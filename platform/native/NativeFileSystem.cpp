#include "platform/native/NativeFileSystem.h"

#include "platform/Failure.h"

namespace platform::native {
namespace {

class NativeFileSystem final : public FileSystem {
 public:
  PathSyntax Syntax() const override { return PathSyntax::Posix; }
  bool FileExists(const std::string&) override { Raise(err::kInvalidCall); }
  bool FolderExists(const std::string&) override { Raise(err::kInvalidCall); }
  void CopyFile(const std::string&, const std::string&, bool) override { Raise(err::kInvalidCall); }
  void MoveFile(const std::string&, const std::string&) override { Raise(err::kInvalidCall); }
  void DeleteFile(const std::string&, bool) override { Raise(err::kInvalidCall); }
  Ref<File> GetFile(const std::string&) override { Raise(err::kInvalidCall); }
  Ref<Folder> GetFolder(const std::string&) override { Raise(err::kInvalidCall); }
  Ref<Folder> CreateFolder(const std::string&) override { Raise(err::kInvalidCall); }
  Ref<TextStream> OpenTextFile(const std::string&, std::int32_t, bool) override {
    Raise(err::kInvalidCall);
  }
};

}  // namespace

Ref<FileSystem> MakeFileSystem() { return std::make_shared<NativeFileSystem>(); }

}  // namespace platform::native
