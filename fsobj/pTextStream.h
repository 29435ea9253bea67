/// \file
/// pTextStream, the wrapper of an open text stream.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pTextStream: an open text stream of the file-system component.
///
/// The guarded members (the end tests, the reads, the skips, the writes and
/// the position) never fail: on a failure they record its bare description
/// in LastErr and return False, "" or 0; when they complete they empty
/// LastErr. CloseObj lets a failure pass.
class ZK_FSOBJ_EXPORT pTextStream {
 public:
  /// The wrapped stream; set by pFileSystemObject::OpenTextFile.
  platform::Ref<platform::TextStream> Obj;

  /// The description of the last guarded member's failure, or "".
  const std::string& LastErr() const noexcept { return lastErr_; }

  /// Closes the stream (Obj is kept). A failure, 91 on an empty wrapper
  /// included, passes to the caller; LastErr is not touched.
  void CloseObj() const;

  /// True when the next character to read ends a line or the stream.
  bool AtEndOfLine();
  /// True when nothing is left to read.
  bool AtEndOfStream();
  /// Everything from the current position to the end.
  std::string ReadAll();
  /// The next line, without its line end.
  std::string ReadLine();
  /// Writes Text as it is.
  void WriteStr(const std::string& Text);
  /// Writes Text and a line end (CR LF).
  void WriteLine(const std::string& Text);
  /// Writes Lines line ends.
  void WriteBlankLines(std::int32_t Lines);
  /// The next Characters characters (fewer at the end of the stream); ""
  /// after a failure (62 at the end, 5 for a negative count).
  std::string Read(std::int32_t Characters);
  /// Passes over the next Characters characters (fewer at the end).
  void Skip(std::int32_t Characters);
  /// Passes over the rest of the line and its line end.
  void SkipLine();
  /// The line the stream is at, from 1; 0 after a failure.
  std::int32_t Line();
  /// The column the stream is at, from 1; 0 after a failure.
  std::int32_t Column();

  /// True exactly when Obj holds a stream. Never fails.
  bool IsObjReady() const noexcept { return Obj != nullptr; }

 private:
  std::string lastErr_;
};
