// The file-system component: the file system itself and the file, folder,
// collection and text-stream objects it hands out. Objects are held through
// counted references (Ref); every member may throw platform::Failure.
//
// Texts are UTF-8 byte strings and may hold any byte, NUL included (a path
// with an embedded NUL fails with 52 rather than being cut short).
#pragma once

#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "zk_platform_export.h"

namespace platform {

template <class T>
using Ref = std::shared_ptr<T>;

// An instant; readers convert it to local time for display.
using DateTime = std::chrono::system_clock::time_point;

// The path syntax that a component accepts. The chain creation of the
// library follows the syntax of the component it runs on.
enum class PathSyntax {
  Windows,  // separator '\', drive parts ("c:", "\\server\d$")
  Posix,    // separator '/', no drive part, the root is "/"
};

constexpr char Separator(PathSyntax syntax) noexcept {
  return syntax == PathSyntax::Windows ? '\\' : '/';
}

// The open modes of OpenTextFile.
namespace iomode {
inline constexpr std::int32_t kForReading = 1;
inline constexpr std::int32_t kForWriting = 2;  // empties the file
inline constexpr std::int32_t kForAppending = 8;
}  // namespace iomode

class File;
class Folder;

// A snapshot of a folder's items, taken when the collection is made, in the
// order the component enumerates them. Item(i) makes the i-th object
// (0-based); an index out of range fails with 5.
template <class T>
class Collection {
 public:
  virtual ~Collection() = default;
  virtual std::int32_t Count() = 0;
  virtual Ref<T> Item(std::int32_t index) = 0;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Ref<T>;
    using difference_type = std::ptrdiff_t;
    iterator(Collection* c, std::int32_t i) : c_(c), i_(i) {}
    Ref<T> operator*() const { return c_->Item(i_); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    Collection* c_;
    std::int32_t i_;
  };
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, Count()); }
};

using FileCollection = Collection<File>;
using FolderCollection = Collection<Folder>;

// A file, bound to its path. Every read asks the file system anew, so a read
// after the file went away fails.
class ZK_PLATFORM_EXPORT File {
 public:
  virtual ~File() = default;
  virtual std::string Name() = 0;
  virtual std::string Path() = 0;
  virtual std::string ShortName() = 0;
  virtual std::string ShortPath() = 0;
  virtual DateTime DateCreated() = 0;
  virtual DateTime DateLastModified() = 0;
  virtual std::int64_t Size() = 0;  // bytes, not limited to 32 bits
  // Deletes the file; a file without write permission goes only with force.
  virtual void Delete(bool force) = 0;
};

// A folder, bound to its path like File.
class ZK_PLATFORM_EXPORT Folder {
 public:
  virtual ~Folder() = default;
  virtual std::string Name() = 0;
  virtual std::string Path() = 0;
  virtual std::string ShortName() = 0;
  virtual std::string ShortPath() = 0;
  virtual DateTime DateCreated() = 0;
  virtual DateTime DateLastModified() = 0;
  virtual std::int64_t Size() = 0;  // the bytes of every file below it
  virtual Ref<FileCollection> Files() = 0;
  virtual Ref<FolderCollection> SubFolders() = 0;
  virtual Ref<Folder> ParentFolder() = 0;  // empty for a root folder
  virtual bool IsRootFolder() = 0;
};

// An open text stream. Reads and writes fail with 54 on a stream opened for
// the other direction, and every member fails once the stream is closed.
class ZK_PLATFORM_EXPORT TextStream {
 public:
  virtual ~TextStream() = default;
  virtual void Close() = 0;
  virtual bool AtEndOfLine() = 0;
  virtual bool AtEndOfStream() = 0;
  virtual std::string ReadLine() = 0;  // without its line end; 62 at the end
  virtual std::string ReadAll() = 0;
  virtual void Write(const std::string& text) = 0;
  virtual void WriteLine(const std::string& text) = 0;  // text, CR LF
  virtual void WriteBlankLines(std::int32_t lines) = 0;
};

// The file system. Paths are given in the component's own syntax.
class ZK_PLATFORM_EXPORT FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual PathSyntax Syntax() const = 0;

  // True or false for what exists or not; fails only where the file system
  // refuses to answer.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual void CopyFile(const std::string& source, const std::string& destination,
                        bool overwrite) = 0;
  virtual void MoveFile(const std::string& source, const std::string& destination) = 0;
  virtual void DeleteFile(const std::string& path, bool force) = 0;
  virtual Ref<File> GetFile(const std::string& path) = 0;
  virtual Ref<Folder> GetFolder(const std::string& path) = 0;
  // Creates one folder whose parent exists.
  virtual Ref<Folder> CreateFolder(const std::string& path) = 0;
  virtual Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode,
                                       bool create) = 0;
};

}  // namespace platform
