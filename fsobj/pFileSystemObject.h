/// \file
/// pFileSystemObject, the facade of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "errlog/KolLog.h"
#include "fsobj/pDrive.h"
#include "fsobj/pFile.h"
#include "fsobj/pFolder.h"
#include "fsobj/pTextStream.h"
#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pFileSystemObject: the facade through which a program reaches the file
/// system.
///
/// It owns one file-system component and one KolLog. Every operation that
/// touches the file system catches every failure inside itself: afterwards
/// LastErr is "" when it completed, or the error-information text
/// `"pFileSystemObject." SubName "[" step "]" description`
/// when it failed, and the result is the neutral one (False, nothing, or a
/// wrapper as far as it was made); LastErrCause then says what the system
/// said. Construction, InitLog, LastErr, LastErrCause, LogDir and IsObjReady
/// catch nothing.
///
/// Single-threaded: operations that walk a folder chain yield through
/// platform::DoEvents().
class ZK_FSOBJ_EXPORT pFileSystemObject {
 public:
  /// Makes the component registered as "Scripting.FileSystemObject", then
  /// InitLog("", ""). A component that cannot be made fails to the caller.
  pFileSystemObject();
  /// Uses the given component (a recording or failing one, say). An empty
  /// reference fails with 91.
  explicit pFileSystemObject(platform::Ref<platform::FileSystem> fs);
  /// Releases the component first, then the log.
  ~pFileSystemObject();

  pFileSystemObject(const pFileSystemObject&) = delete;
  pFileSystemObject& operator=(const pFileSystemObject&) = delete;

  /// Replaces the log by a new one for "pFileSystemObject", LogDir and
  /// LogFileTitle (each empty one replaced by the program's folder or title).
  /// LastErr is "" afterwards.
  void InitLog(const std::string& LogDir, const std::string& LogFileTitle);
  /// @{
  /// The log's LastErr and LogDir, as copies: the log behind them is
  /// replaced by every InitLog.
  std::string LastErr() const;
  std::string LogDir() const;
  /// @}
  /// The system cause of the failure LastErr reports, as a copy: the
  /// system's error code (errno on POSIX, the GetLastError() code on
  /// Windows), the call that failed ("openat", "CreateFileW", ...) and the
  /// path it was given, in UTF-8; SystemCause::Text() renders it on one
  /// line. Empty (code 0, no call, no path) after an operation that
  /// completed, after InitLog, and after a failure that no system call
  /// caused (a check of the library's own, an empty reference). It is never
  /// part of LastErr or of the log file's entries.
  platform::SystemCause LastErrCause() const;

  /// @{
  /// The log's procedure templates (see KolLog::GetFuncDemo). LastErr is
  /// unchanged.
  std::string GetFuncDemo(const std::string& FuncName, const std::string& FuncPara) const;
  std::string GetSubDemo(const std::string& SubName, const std::string& SubPara) const;
  /// @}

  /// Moves the file Source to Destination; an existing Destination is never
  /// replaced.
  void MoveFile(const std::string& Source, const std::string& Destination);
  /// Deletes the file FileSpec; a read-only file goes only with Force.
  void DeleteFile(const std::string& FileSpec, bool Force = false);
  /// The open stream in a new wrapper. When the component refuses, the
  /// wrapper comes back without a stream (IsObjReady False). Format is the
  /// file's text form (platform::tristate): -2 the component's own (UTF-8),
  /// -1 UTF-16LE with a byte-order mark, 0 the system's 8-bit form; another
  /// value is refused with 5.
  std::shared_ptr<pTextStream> OpenTextFile(const std::string& FileName, std::int32_t IOMode,
                                            bool Create = false,
                                            std::int32_t Format = platform::tristate::kUseDefault);
  /// A new file FileName open for writing, in a new wrapper: UTF-16LE with
  /// a byte-order mark with Unicode, else the system's 8-bit form. An
  /// existing file is emptied only with Overwrite (else 58, and the file
  /// stays as it was). A refusal comes back as OpenTextFile's does.
  std::shared_ptr<pTextStream> CreateTextFile(const std::string& FileName, bool Overwrite = true,
                                              bool Unicode = false);
  /// The process's standard input (0), output (1) or error (2) in a new
  /// wrapper; another number is refused with 5 (the wrapper without a
  /// stream). Closing it leaves the process's stream open.
  std::shared_ptr<pTextStream> GetStandardStream(std::int32_t StandardStreamType);
  /// The file in a new wrapper; when there is none, the wrapper comes back
  /// without an object (IsObjReady False).
  std::shared_ptr<pFile> GetFile(const std::string& FilePath);
  /// The folder in a new wrapper; when there is none, the wrapper comes back
  /// without an object (IsObjReady False).
  std::shared_ptr<pFolder> GetFolder(const std::string& FolderPath);
  /// @{
  /// Whether the folder or the file exists. False for what does not exist,
  /// and after a failure.
  bool FolderExists(const std::string& FolderSpec);
  bool FileExists(const std::string& FileSpec);
  /// @}
  /// Creates every missing folder of Path, level by level from the top,
  /// yielding once per level; levels that cannot be made are passed over.
  /// Returns the folder of Path, or a wrapper without an object when the
  /// chain was not completed.
  std::shared_ptr<pFolder> CreateFolder(const std::string& Path);
  /// Copies the file Source to Destination; an existing Destination is
  /// replaced only with OverWriteFiles, and a copy onto itself is refused.
  void CopyFile(const std::string& Source, const std::string& Destination,
                bool OverWriteFiles = true);

  /// @{
  /// Path texts, each the component's own (platform::FileSystem) in its
  /// syntax: nothing is asked of the file system but, for
  /// GetAbsolutePathName, the current directory. After a failure (in
  /// practice only memory running out, or a current directory that cannot
  /// be read) the result is "".
  ///
  /// Path and Name joined with one separator ("c:\a" and "b" give
  /// "c:\a\b").
  std::string BuildPath(const std::string& Path, const std::string& Name);
  /// Path made full against the current directory ("." and ".." resolved).
  std::string GetAbsolutePathName(const std::string& Path);
  /// The last component without its extension ("b" for "c:\a\b.txt").
  std::string GetBaseName(const std::string& Path);
  /// The extension of the last component ("txt" for "c:\a\b.txt").
  std::string GetExtensionName(const std::string& Path);
  /// The last component ("b.txt" for "c:\a\b.txt").
  std::string GetFileName(const std::string& Path);
  /// Path without its last component ("c:\a" for "c:\a\b.txt").
  std::string GetParentFolderName(const std::string& Path);
  /// The drive part ("c:", "\\server\share"); "" on Linux.
  std::string GetDriveName(const std::string& Path);
  /// A random name for a temporary file ("radB93C4.tmp"); nothing is made.
  std::string GetTempName();
  /// @}
  /// The special folder SpecialFolder (platform::specialfolder: 0 the
  /// Windows folder, 1 the system folder, 2 the temporary folder) in a new
  /// wrapper; when the component has none (on Linux 0 and 1: 5), the
  /// wrapper comes back without an object (IsObjReady False).
  std::shared_ptr<pFolder> GetSpecialFolder(std::int32_t SpecialFolder);
  /// The version FileName carries ("a.b.c.d"); "" for a file without one
  /// (every file on Linux) and after a failure (53 for a missing file).
  std::string GetFileVersion(const std::string& FileName);

  /// @{
  /// Folders as trees. Below the folder named nothing is followed: a link
  /// in the tree goes, or is copied, as a link. The last component of a
  /// source may hold '*' and '?': every folder they match (76 when none
  /// does).
  /// Deletes the folder FolderSpec with everything in it (76 when it is
  /// missing). Without Force a read-only file stops the delete (70) where
  /// it is met; what was deleted before it stays deleted.
  void DeleteFolder(const std::string& FolderSpec, bool Force = false);
  /// Copies the folder Source with everything in it. A Destination that
  /// ends in the separator, or a Source with a wildcard, names an existing
  /// folder that receives the copy under Source's name; otherwise
  /// Destination is the copy itself, made or merged into. An existing file
  /// is replaced only with OverWriteFiles (58). A Destination inside
  /// Source is refused (5) before anything is written.
  void CopyFolder(const std::string& Source, const std::string& Destination,
                  bool OverWriteFiles = true);
  /// Moves the folder Source; Destination is read as by CopyFolder, but an
  /// existing one is never replaced (58). A failure leaves Source as it was.
  void MoveFolder(const std::string& Source, const std::string& Destination);
  /// @}

  /// True exactly when the facade holds its component.
  bool IsObjReady() const noexcept { return moFS != nullptr; }

  /// @{ Drives. A drive is named as the component names it: on Windows by
  /// its letter (`C`, `C:`, `C:\`) or as a share (`\\server\share`), on
  /// Linux by its mount point.
  ///
  /// Whether DriveSpec names a drive that is there. False for one that is
  /// not, for a text that names no drive, and after a failure.
  bool DriveExists(const std::string& DriveSpec);
  /// The drive in a new wrapper; when there is none (68, or 5 for a text
  /// that names no drive), the wrapper comes back without an object
  /// (IsObjReady False). Steps "New pDrive", "FS.GetDrive".
  std::shared_ptr<pDrive> GetDrive(const std::string& DriveSpec);
  /// The component's collection of the drives (a snapshot); an empty
  /// reference after a failure.
  platform::Ref<platform::DriveCollection> Drives();
  /// @}

 private:
  /// Completes the path and asks the component for each level in turn.
  /// "OK", or the description of a failure while completing the path, whose
  /// system cause is then in `cause`.
  std::string mGEMkDir(const std::string& path, platform::SystemCause& cause);

  platform::Ref<platform::FileSystem> moFS;
  std::unique_ptr<KolLog> moKolLog;
};
