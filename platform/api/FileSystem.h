/// \file
/// The file-system component: the file system itself and the file, folder,
/// collection and text-stream objects it hands out. Objects are held through
/// counted references (Ref); every member may throw platform::Failure, except
/// FileSystem::CreateFolderLevel, which reports its failure as a number.
///
/// Texts are UTF-8 byte strings and may hold any byte, NUL included (a path
/// with an embedded NUL fails with 52 rather than being cut short).
#pragma once

#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "platform/api/Failure.h"
#include "zk_platform_export.h"

namespace platform {

/// A counted reference to an object of the component; empty when it holds
/// none.
template <class T>
using Ref = std::shared_ptr<T>;

/// An instant; readers convert it to local time for display.
using DateTime = std::chrono::system_clock::time_point;

/// The path syntax that a component accepts. The chain creation of the
/// library follows the syntax of the component it runs on.
enum class PathSyntax {
  Windows,  ///< separator '\', drive parts ("c:", "\\server\d$")
  Posix,    ///< separator '/', no drive part, the root is "/"
};

/// The path separator of `syntax`.
constexpr char Separator(PathSyntax syntax) noexcept {
  return syntax == PathSyntax::Windows ? '\\' : '/';
}

/// The open modes of OpenTextFile.
namespace iomode {
inline constexpr std::int32_t kForReading = 1;    ///< reads from the start
inline constexpr std::int32_t kForWriting = 2;    ///< empties the file
inline constexpr std::int32_t kForAppending = 8;  ///< writes after the end
}  // namespace iomode

/// The attribute bits of files and folders (Entry::Attributes). Which ones a
/// system reports and which ones it lets a program set differ; each
/// component's documentation says.
namespace attr {
inline constexpr std::int32_t kNormal = 0;         ///< no bit set
inline constexpr std::int32_t kReadOnly = 1;       ///< goes only with force
inline constexpr std::int32_t kHidden = 2;         ///< left out of ordinary listings
inline constexpr std::int32_t kSystem = 4;         ///< belongs to the system
inline constexpr std::int32_t kVolume = 8;         ///< a volume label
inline constexpr std::int32_t kDirectory = 16;     ///< a folder
inline constexpr std::int32_t kArchive = 32;       ///< changed since the last backup
inline constexpr std::int32_t kAlias = 1024;       ///< a link to another entry
inline constexpr std::int32_t kCompressed = 2048;  ///< stored compressed
}  // namespace attr

/// The text formats of a stream (OpenTextFile's format). A stream's text
/// is UTF-8 at this interface whatever the file's form.
namespace tristate {
/// The system's default: the 8-bit form, as kFalse.
inline constexpr std::int32_t kUseDefault = -2;
/// UTF-16LE with a byte-order mark: a stream that reads skips a mark at
/// the start; one that writes writes the mark first, unless it appends to
/// a file that has bytes already.
inline constexpr std::int32_t kTrue = -1;
/// The system's 8-bit form: UTF-8 on POSIX systems (the bytes as they
/// are), the ANSI code page on Windows.
inline constexpr std::int32_t kFalse = 0;
}  // namespace tristate
/// The folders of GetSpecialFolder.
namespace specialfolder {
inline constexpr std::int32_t kWindowsFolder = 0;    ///< where the system is installed
inline constexpr std::int32_t kSystemFolder = 1;     ///< the system's libraries and drivers
inline constexpr std::int32_t kTemporaryFolder = 2;  ///< where temporary files go
}  // namespace specialfolder

class File;
class Folder;
class TextStream;
class Drive;

/// A snapshot of a folder's items, taken when the collection is made, in the
/// order the component enumerates them. Item(i) makes the i-th object
/// (0-based); an index out of range fails with 5.
template <class T>
class Collection {
 public:
  virtual ~Collection() = default;
  /// The number of items.
  virtual std::int32_t Count() = 0;
  /// A new object for the item at `index`.
  virtual Ref<T> Item(std::int32_t index) = 0;
  /// Makes the item `name` in the folder the collection lists and returns
  /// its object; it is then the collection's last item. A folder's
  /// SubFolders makes a folder there (58 where the name is taken, 52 for a
  /// bad name); a collection that cannot grow fails with 5.
  virtual Ref<T> Add(const std::string& name) {
    (void)name;
    Raise(err::kInvalidCall);
  }

  /// Walks the items in order, making each object as it is reached.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;  ///< single pass
    using value_type = Ref<T>;                          ///< an item's object
    using difference_type = std::ptrdiff_t;             ///< a distance in items
    /// The position `i` of collection `c`.
    iterator(Collection* c, std::int32_t i) : c_(c), i_(i) {}
    /// The object of the item here (Item()).
    Ref<T> operator*() const { return c_->Item(i_); }
    /// Moves to the next item.
    iterator& operator++() {
      ++i_;
      return *this;
    }
    /// True at the same position.
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    Collection* c_;
    std::int32_t i_;
  };
  /// The first item.
  iterator begin() { return iterator(this, 0); }
  /// Past the last item (reads Count()).
  iterator end() { return iterator(this, Count()); }
};

using FileCollection = Collection<File>;      ///< a folder's files
using FolderCollection = Collection<Folder>;  ///< a folder's subfolders

/// @{ Drives.
/// The kinds of drive a Drive's DriveType reports.
namespace drivetype {
inline constexpr std::int32_t kUnknown = 0;    ///< none of the others
inline constexpr std::int32_t kRemovable = 1;  ///< a medium that can be taken out
inline constexpr std::int32_t kFixed = 2;      ///< a fixed disk
inline constexpr std::int32_t kNetwork = 3;    ///< a share of another machine
inline constexpr std::int32_t kCDRom = 4;      ///< an optical disc
inline constexpr std::int32_t kRamDisk = 5;    ///< a file system in memory
}  // namespace drivetype

/// A drive: a lettered drive or a share on Windows, a mounted file system
/// on Linux (docs/component.md, "Drives", gives each member's meaning there).
/// It is bound to its drive and asks the system anew on every read: once
/// the drive is gone every member fails with 68; a drive without its
/// medium answers DriveLetter, DriveType, IsReady, Path and ShareName and
/// fails with 71 for the others.
class ZK_PLATFORM_EXPORT Drive {
 public:
  virtual ~Drive() = default;
  virtual std::int64_t AvailableSpace() = 0;  ///< bytes the caller may still use
  virtual std::int64_t FreeSpace() = 0;       ///< bytes free on the drive
  virtual std::int64_t TotalSize() = 0;       ///< bytes on the drive
  virtual std::string DriveLetter() = 0;      ///< "C"; "" where drives have no letter
  virtual std::int32_t DriveType() = 0;       ///< one of drivetype
  virtual std::string FileSystem() = 0;       ///< the file system's type ("NTFS", "ext4")
  virtual bool IsReady() = 0;                 ///< false for a drive without its medium
  virtual std::string Path() = 0;             ///< `C:`, `\\server\share`, `/mnt/usb`
  virtual Ref<Folder> RootFolder() = 0;       ///< the drive's root folder
  /// The volume's serial number, its 32 bits read as a signed number.
  virtual std::int32_t SerialNumber() = 0;
  virtual std::string ShareName() = 0;   ///< the share of a network drive, else ""
  virtual std::string VolumeName() = 0;  ///< the volume's label, "" where it has none
};

/// The drives of the system, a snapshot taken when the collection is made,
/// in the system's order. Read by index (5 out of range) or by name: any
/// text FileSystem::GetDrive takes for a drive of the snapshot; one that
/// names no drive of it fails with 68 (5 for a text that names no drive
/// at all).
class ZK_PLATFORM_EXPORT DriveCollection : public Collection<Drive> {
 public:
  using Collection<Drive>::Item;
  /// The drive named `name`.
  virtual Ref<Drive> Item(const std::string& name) = 0;
};
/// @}

/// What a file and a folder have in common: each is bound to its path, and
/// every read asks the file system anew, so a read after the entry went
/// away fails (53 for a file, 76 for a folder). A Ref<File> or a
/// Ref<Folder> converts to a Ref<Entry> for code that takes either.
class ZK_PLATFORM_EXPORT Entry {
 public:
  virtual ~Entry() = default;
  virtual std::string Name() = 0;       ///< the name, without the folder that holds it
  virtual std::string Path() = 0;       ///< the full path
  virtual std::string ShortName() = 0;  ///< the 8.3 name, or Name()
  virtual std::string ShortPath() = 0;  ///< the 8.3 path, or Path()
  /// When the entry was created, where the file system records it.
  virtual DateTime DateCreated() = 0;
  /// When a file's content, or a folder's entries, last changed.
  virtual DateTime DateLastModified() = 0;
  /// A file's bytes; a folder's, the bytes of every file below it. Not
  /// limited to 32 bits.
  virtual std::int64_t Size() = 0;
  /// The folder that holds the entry; empty for a root folder.
  virtual Ref<Folder> ParentFolder() = 0;

  /// @{ Attributes and the reads beside them.
  ///
  /// The attribute bits (attr) of the entry as the system has them: never
  /// Directory for a file, always for a folder.
  virtual std::int32_t Attributes() = 0;
  /// Sets the bits the system lets a program set to those of `value`; the
  /// other bits of `value` are ignored, as the platform ignores them. A
  /// change like any other: one the system refuses is 70.
  virtual void SetAttributes(std::int32_t value) = 0;
  /// When the entry was last read, as far as the file system records it.
  virtual DateTime DateLastAccessed() = 0;
  /// The system's description of the entry's type. For a file whose name
  /// the system knows no type of, "<EXT> File" with the extension in upper
  /// case ("XYZ File"), or "File" without an extension; for a folder
  /// "File Folder" where the system has no description of its own.
  virtual std::string Type() = 0;
  /// @}

  /// The drive that holds the entry.
  virtual Ref<platform::Drive> Drive() = 0;

  /// @{ The entry copied, moved and deleted. Each fails as CopyFile,
  /// MoveFile and DeleteFile (for a folder CopyFolder, MoveFolder and
  /// DeleteFolder) on the entry's path would, but the entry's name is a
  /// name, never a wildcard.
  ///
  /// Copies the entry to `destination`: a file into a folder under its
  /// name, a folder with everything in it (FileSystem::CopyFolder); an
  /// existing file is replaced only with `overwrite` (else 58).
  virtual void Copy(const std::string& destination, bool overwrite) = 0;
  /// Moves the entry to `destination` (a file moves into a folder under
  /// its name, never replacing: 58; a folder as FileSystem::MoveFolder);
  /// the object is bound to the new path afterwards.
  virtual void Move(const std::string& destination) = 0;
  /// Deletes the entry, a folder with everything in it; a file without
  /// write permission goes only with force.
  virtual void Delete(bool force) = 0;
  /// @}
};

/// A file (Entry has the members it shares with a folder).
class ZK_PLATFORM_EXPORT File : public Entry {
 public:
  /// Opens the file as a text stream in `ioMode` (iomode), without making
  /// it, in `format` (tristate) as OpenTextFile with a format does; any
  /// other format is 5. It fails as OpenTextFile on the file's path would.
  virtual Ref<TextStream> OpenAsTextStream(std::int32_t ioMode, std::int32_t format) = 0;
};

/// A folder (Entry has the members it shares with a file).
class ZK_PLATFORM_EXPORT Folder : public Entry {
 public:
  virtual Ref<FileCollection> Files() = 0;         ///< the files directly in it
  virtual Ref<FolderCollection> SubFolders() = 0;  ///< the folders directly in it
  virtual bool IsRootFolder() = 0;                 ///< true for a root folder
  /// Makes the file `name` in the folder and opens it for writing, as
  /// FileSystem::CreateTextFile does: an existing file is emptied only with
  /// `overwrite` (else 58); `unicode` writes UTF-16LE with a byte-order
  /// mark, else the system's 8-bit form. A name with a separator is 52.
  virtual Ref<TextStream> CreateTextFile(const std::string& name, bool overwrite, bool unicode) = 0;
};

/// An open text stream. Every component's stream keeps one contract (its
/// one implementation is platform/core/BufferedTextStream):
/// - Only regular files are streams: OpenTextFile refuses a folder with 70,
///   and a pipe, a socket or a device with 53, at once, never waiting.
/// - WriteLine and WriteBlankLines write CR LF; ReadLine ends a line at LF
///   or CR LF (a lone CR is part of the line; the last line needs no line
///   end) and fails with 62 at the end, as ReadAll does; a line longer than
///   stream::kMaxLineBytes fails with 7, and so does a ReadAll or Read of
///   more than stream::kMaxTextBytes. While it gathers a long line,
///   ReadLine lets the window process its events (platform::DoEvents)
///   every 2 MiB.
/// - Reads and writes fail with 54 on a stream opened for the other
///   direction; after Close every member fails with 52 (a second Close
///   does nothing). These and 62 consume nothing.
/// - A read that fails for any other reason breaks the stream: it may have
///   taken part of the text already, so every later reading member fails
///   with the same number; Close still closes.
/// - Writes are buffered; a write the file system refuses is reported by
///   the member that passes bytes on, or at the latest by Close, and the
///   bytes stay to be tried again. A stream released without Close writes
///   what it holds.
/// - Texts are UTF-8 whatever the file's form (tristate). Characters are
///   Unicode characters: a UTF-8 sequence or a UTF-16 surrogate pair is
///   one. What is not well formed is read, never dropped and never a
///   failure: in a UTF-16 file a lone surrogate and an odd byte at the end
///   each read as U+FFFD; in a UTF-8 file a byte that begins no well-formed
///   sequence is one character, handed out as it is. Written to a UTF-16
///   file, such a byte becomes U+FFFD; a character cut between two writes
///   is written whole with the second.
/// - Line and Column say where the stream is, from 1: Line counts the line
///   ends (LF) read or written, plus one; Column the characters read or
///   written since the last line end, plus one (a CR is a character until
///   its LF ends the line).
class ZK_PLATFORM_EXPORT TextStream {
 public:
  virtual ~TextStream() = default;
  virtual void Close() = 0;                              ///< closes the stream
  virtual bool AtEndOfLine() = 0;                        ///< true before a line end or the end
  virtual bool AtEndOfStream() = 0;                      ///< true when nothing is left to read
  virtual std::string ReadLine() = 0;                    ///< without its line end; 62 at the end
  virtual std::string ReadAll() = 0;                     ///< the rest of the stream
  virtual void Write(const std::string& text) = 0;       ///< text as it is
  virtual void WriteLine(const std::string& text) = 0;   ///< text, CR LF
  virtual void WriteBlankLines(std::int32_t lines) = 0;  ///< `lines` times CR LF

  /// The next `characters` characters, or what is left when fewer are; 62
  /// at the end, 5 for a negative count (Read(0) is "" before the end).
  virtual std::string Read(std::int32_t characters) = 0;
  /// Passes over the next `characters` characters, or what is left when
  /// fewer are; 62 at the end, 5 for a negative count.
  virtual void Skip(std::int32_t characters) = 0;
  /// Passes over the rest of the line and its line end (the rest of the
  /// stream when no line end follows); 62 at the end. Lets the window
  /// process its events while it passes a long line, as ReadLine does.
  virtual void SkipLine() = 0;
  /// The line the stream is at, from 1. 52 after Close; on a stream that
  /// a failed read broke, that failure's number; 6 past 2^31-1 lines.
  virtual std::int32_t Line() = 0;
  /// The column the stream is at, from 1; fails as Line does.
  virtual std::int32_t Column() = 0;
};

/// The file system. Paths are given in the component's own syntax.
class ZK_PLATFORM_EXPORT FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The path syntax the component accepts.
  virtual PathSyntax Syntax() const = 0;

  /// @{
  /// True or false for what exists or not; fails only where the file system
  /// refuses to answer.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  /// @}
  /// Copies a file; an existing destination is replaced only with
  /// `overwrite`.
  virtual void CopyFile(const std::string& source, const std::string& destination,
                        bool overwrite) = 0;
  /// Moves a file; an existing destination is never replaced.
  virtual void MoveFile(const std::string& source, const std::string& destination) = 0;
  /// Deletes a file; one without write permission goes only with `force`.
  virtual void DeleteFile(const std::string& path, bool force) = 0;
  /// The file at `path`; 53 when there is none.
  virtual Ref<File> GetFile(const std::string& path) = 0;
  /// The folder at `path`; 76 when there is none.
  virtual Ref<Folder> GetFolder(const std::string& path) = 0;
  /// Creates one folder whose parent exists.
  virtual Ref<Folder> CreateFolder(const std::string& path) = 0;
  /// What one chain of CreateFolderLevel calls remembers between its levels
  /// (the component's own state; empty at the start). The caller keeps one
  /// for one chain, from its first level to its last, and none longer.
  struct FolderChain {
    std::shared_ptr<void> state;  ///< the component's own, never read by the caller
  };
  /// Creates one folder as CreateFolder does, with the same path rules, and
  /// reports the outcome instead of throwing: 0 when the folder was made,
  /// otherwise the number CreateFolder fails with (58 for a folder or file
  /// that is there already, 76 for a missing parent, 52 for a bad name, ...).
  /// For a caller that goes on whatever the outcome, such as the library's
  /// chain creation, which asks for every level of a path, each in the one
  /// before it, and passes over the levels that exist; it keeps `chain` for
  /// the whole chain, so that a component may make a level in the folder it
  /// has just made without finding it again. Never throws.
  ///
  /// The default calls CreateFolder (so a component that records its calls
  /// sees the same CreateFolder calls) and turns its failure into the number
  /// as platform::CurrentFailure() does (7 for an allocation, 51 for any
  /// other exception). A component overrides it to make the folder without
  /// an exception on its way.
  virtual std::int32_t CreateFolderLevel(const std::string& path, FolderChain& chain) noexcept {
    static_cast<void>(chain);
    try {
      CreateFolder(path);
      return 0;
    } catch (...) {
      return CurrentFailure().Number();
    }
  }
  /// One level on its own: a chain of one.
  std::int32_t CreateFolderLevel(const std::string& path) noexcept {
    FolderChain chain;
    return CreateFolderLevel(path, chain);
  }
  /// Opens a text stream in `ioMode` (see iomode), creating a missing file
  /// only with `create`.
  virtual Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode,
                                       bool create) = 0;

  /// @{ Text streams in a chosen form (tristate).
  /// OpenTextFile with the file's text format: tristate::kUseDefault the
  /// component's own form, the one OpenTextFile without a format uses
  /// (UTF-8 bytes as they are, on every system); tristate::kTrue UTF-16LE
  /// with a byte-order mark; tristate::kFalse the system's 8-bit form (UTF-8
  /// on POSIX, the ANSI code page on Windows). Another format fails with 5
  /// before anything is opened, made or emptied. The default takes only
  /// kUseDefault.
  virtual Ref<TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode, bool create,
                                       std::int32_t format);
  /// Makes the file `path` and opens it for writing, in UTF-16LE with a
  /// byte-order mark with `unicode`, else in the system's 8-bit form. An
  /// existing file is emptied with `overwrite`, else the call fails with 58
  /// and the file stays as it was; a missing folder is 76.
  virtual Ref<TextStream> CreateTextFile(const std::string& path, bool overwrite = true,
                                         bool unicode = false) = 0;
  /// The process's standard input (0, for reading), output (1) or error (2,
  /// both for writing), in the component's own form. Close leaves the
  /// process's stream open. Another number fails with 5.
  virtual Ref<TextStream> GetStandardStream(std::int32_t which) = 0;
  /// @}

  /// @{ Drives. A drive is named as the system names it: on Windows by
  /// its letter (`C`, `C:` or `C:\`, in either case) or as a share
  /// (`\\server\share`), on Linux by the path of its mount point.
  ///
  /// True when `driveName` names a drive that is there (GetDrive would give it);
  /// false for one that is not and for a text that names no drive.
  virtual bool DriveExists(const std::string& driveName) = 0;
  /// The drive `driveName` names; 68 when it is not there, 5 for a text that
  /// names no drive.
  virtual Ref<platform::Drive> GetDrive(const std::string& driveName) = 0;
  /// The drives of the system (a snapshot).
  virtual Ref<DriveCollection> Drives() = 0;
  /// @}

  /// @{
  /// Path texts in the component's syntax (Syntax()), taken apart and put
  /// together by their text alone: nothing is asked of the file system, the
  /// path need not exist, and the letters stay as they were given.
  /// Separators at the end of `path` are passed over: "c:\a\b" followed
  /// by a separator names "b". They fail only where memory runs out (7). The defaults are
  /// platform/core/PathText.h over Syntax(); a component has no reason to
  /// replace them.
  ///
  /// `path` and `name` joined with one separator, put in only where neither
  /// has one (none after a bare drive "c:"); an empty side gives the other.
  virtual std::string BuildPath(const std::string& path, const std::string& name);
  /// The last component: "b.txt" for "c:\a\b.txt"; "" for a root, a bare
  /// drive and "".
  virtual std::string GetFileName(const std::string& path);
  /// The last component without its extension ("b" for "c:\a\b.txt").
  /// In POSIX syntax a leading dot belongs to the name (".profile").
  virtual std::string GetBaseName(const std::string& path);
  /// The text after the last component's last dot ("txt"); "" for none.
  virtual std::string GetExtensionName(const std::string& path);
  /// The path without its last component: "c:\a" for "c:\a\b", the root
  /// with its separator for a component of the root ("/" for "/a", "c:" and
  /// a backslash for "c:\a"); "" for a root, a bare drive and one relative
  /// component.
  virtual std::string GetParentFolderName(const std::string& path);
  /// The drive part: "c:" for "c:\a", "\\server\share" for
  /// "\\server\share\a", "" where there is none; always "" in POSIX
  /// syntax, which has no drive part.
  virtual std::string GetDriveName(const std::string& path);
  /// A random name for a temporary file: "rad", five hexadecimal digits,
  /// ".tmp" ("radB93C4.tmp"). Nothing is made.
  virtual std::string GetTempName();
  /// @}

  /// `path` made full against the component's current directory, by its
  /// text ("." and ".." resolved, separators made one, none at the end
  /// but for a root; in Windows syntax trailing dots and blanks of each
  /// component go and "c:x" is taken below drive c:'s current directory);
  /// "" gives the current directory itself. Only the current directory is
  /// asked of the system: its failure (76 for one that was removed) passes
  /// on. The default reads the current directory as GetFolder(".") names
  /// it.
  virtual std::string GetAbsolutePathName(const std::string& path);

  /// The special folder `folder` (specialfolder): the Windows folder (0),
  /// the system folder (1) or the temporary folder (2). Any other number is
  /// 5, and so is a folder the system has none of (on Linux, 0 and 1); a
  /// folder that is missing is 76.
  virtual Ref<Folder> GetSpecialFolder(std::int32_t folder) = 0;
  /// The version of the file `path` as "major.minor.build.revision", from
  /// the version information the file carries; "" for a file without any
  /// (on Linux, every file). A missing file is 53 (76 for a missing
  /// folder). The default gets the file (GetFile) and answers "".
  virtual std::string GetFileVersion(const std::string& path);

  /// @{ Folders as trees. Below the folder named, nothing is followed: a
  /// link in the tree is deleted as a link and copied as a link, and a
  /// folder swapped for a link meanwhile redirects nothing. The last
  /// component of a source may hold wildcards ('*', '?'): every folder they
  /// match (76 when none does).
  ///
  /// Deletes the folder `path` with everything in it; 76 where it is
  /// missing. A final link to a folder goes as the link. Without `force` a
  /// read-only file stops the delete with 70 where it is met: what went
  /// before it stays deleted.
  virtual void DeleteFolder(const std::string& path, bool force) = 0;
  /// Copies the folder `source` with everything in it. With a wildcard, or
  /// a `destination` written as a folder ("d/"), the destination is an
  /// existing folder (else 76) that receives each copy under its own name;
  /// otherwise `destination` is the copy's path, made where missing and
  /// merged into where it is a folder (a file there is 58). An existing
  /// file is replaced only with `overwrite` (else 58). Each file copied is
  /// whole or absent. A destination in the source, or the source itself,
  /// is refused with 5 before anything is written.
  virtual void CopyFolder(const std::string& source, const std::string& destination,
                          bool overwrite) = 0;
  /// Moves the folder `source`; the destination is read as by CopyFolder,
  /// but an existing one is never replaced nor merged into (58). On one
  /// file system one rename; across file systems the tree is copied whole
  /// first and the source deleted last, so a failure leaves the source as
  /// it was. A destination in the source is refused with 5.
  virtual void MoveFolder(const std::string& source, const std::string& destination) = 0;
  /// @}
};

}  // namespace platform
