/// \file
/// Bases for the test doubles of the file-system interface. The interface
/// has no defaults for the members every component answers; these bases
/// give a double those members failing with 5 (InvalidCall), in one place,
/// so that a double writes only what its tests use. What they leave pure
/// every double has data for: an entry's name, path, dates and size, a
/// folder's listings, and the component's checks, gets, copies, moves,
/// deletes and OpenTextFile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"

namespace zk_test {

/// The members that a file and a folder share (platform::Entry), over
/// `Interface` (platform::File or platform::Folder).
template <class Interface>
struct EntryDouble : Interface {
  platform::Ref<platform::Folder> ParentFolder() override {
    platform::Raise(platform::err::kInvalidCall);
  }
  std::int32_t Attributes() override { platform::Raise(platform::err::kInvalidCall); }
  void SetAttributes(std::int32_t) override { platform::Raise(platform::err::kInvalidCall); }
  platform::DateTime DateLastAccessed() override { platform::Raise(platform::err::kInvalidCall); }
  std::string Type() override { platform::Raise(platform::err::kInvalidCall); }
  platform::Ref<platform::Drive> Drive() override { platform::Raise(platform::err::kInvalidCall); }
  void Copy(const std::string&, bool) override { platform::Raise(platform::err::kInvalidCall); }
  void Move(const std::string&) override { platform::Raise(platform::err::kInvalidCall); }
  void Delete(bool) override { platform::Raise(platform::err::kInvalidCall); }
};

struct FileDouble : EntryDouble<platform::File> {
  platform::Ref<platform::TextStream> OpenAsTextStream(std::int32_t, std::int32_t) override {
    platform::Raise(platform::err::kInvalidCall);
  }
};

struct FolderDouble : EntryDouble<platform::Folder> {
  platform::Ref<platform::TextStream> CreateTextFile(const std::string&, bool, bool) override {
    platform::Raise(platform::err::kInvalidCall);
  }
};

/// A component without drives, special folders, folder trees, standard
/// streams and CreateTextFile. OpenTextFile with a format is the
/// interface's own: kUseDefault opens as OpenTextFile without one.
class FileSystemDouble : public platform::FileSystem {
 public:
  platform::Ref<platform::TextStream> CreateTextFile(const std::string&, bool, bool) override {
    platform::Raise(platform::err::kInvalidCall);
  }
  platform::Ref<platform::TextStream> GetStandardStream(std::int32_t) override {
    platform::Raise(platform::err::kInvalidCall);
  }
  bool DriveExists(const std::string&) override { platform::Raise(platform::err::kInvalidCall); }
  platform::Ref<platform::Drive> GetDrive(const std::string&) override {
    platform::Raise(platform::err::kInvalidCall);
  }
  platform::Ref<platform::DriveCollection> Drives() override {
    platform::Raise(platform::err::kInvalidCall);
  }
  platform::Ref<platform::Folder> GetSpecialFolder(std::int32_t) override {
    platform::Raise(platform::err::kInvalidCall);
  }
  void DeleteFolder(const std::string&, bool) override {
    platform::Raise(platform::err::kInvalidCall);
  }
  void CopyFolder(const std::string&, const std::string&, bool) override {
    platform::Raise(platform::err::kInvalidCall);
  }
  void MoveFolder(const std::string&, const std::string&) override {
    platform::Raise(platform::err::kInvalidCall);
  }
};

}  // namespace zk_test
