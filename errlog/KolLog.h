/// \file
/// KolLog, the error log of the library.
#pragma once

#include <string>

#include "platform/api/Failure.h"
#include "zk_errlog_export.h"

/// KolLog: the error log of the library.
///
/// It turns a failure into one line of error-information text
/// `ClassName "." SubName "[" StepName "]" description`,
/// keeps the last such text (LastErr) and the failure's system cause
/// (LastErrCause), and can append the text, time-stamped, to a
/// daily log file LogDir + separator + LogFileTitle + yyyymmdd + ".err".
/// It also produces procedure templates in the library's error-handling
/// pattern. Not thread-safe; the log file itself may be shared by processes.
class ZK_ERRLOG_EXPORT KolLog {
 public:
  /// Stores ClassName, and LogDir and LogFileTitle, each replaced by the
  /// program's folder or title when empty (zero length; blanks are kept).
  /// Does not touch LastErr or the log file's path.
  void Init(const std::string& ClassName, const std::string& LogDir = "",
            const std::string& LogFileTitle = "");

  /// Appends one entry (a "yyyy-mm-dd hh:mm:ss" line and the
  /// error-information text, each ending in CR LF) to LogFilePath in a single
  /// write. In the file the text's control characters are written as
  /// visible escapes (errlog::EscapeControls), so that every entry is exactly
  /// two lines; errlog::UnescapeControls undoes them.
  /// Never fails: a path that is empty or cannot be written (see
  /// platform::AppendToFile) loses the entry silently. LastErr is unchanged.
  void PrintSubErrInf(const std::string& SubName, const std::string& StepName,
                      const platform::Failure& exIn) const noexcept;

  /// Reads the local date once and sets LogFilePath from LogDir,
  /// LogFileTitle and that date.
  void RefreshFilePath();

  /// Empties LastErr and LastErrCause.
  void ClearErr() noexcept;

  /// The error-information text of the last failure, or "".
  const std::string& LastErr() const noexcept { return lastErr_; }
  /// The system cause of the last failure (platform::Failure::Cause): the
  /// system's error code, the call that failed and the path it was given.
  /// Empty after ClearErr, and after a failure that no system call caused.
  /// It is never part of LastErr or of the log file's entries.
  const platform::SystemCause& LastErrCause() const noexcept { return lastCause_; }
  /// The folder of the log file.
  const std::string& LogDir() const noexcept { return logDir_; }
  /// Stores the folder, then refreshes the path.
  void LogDir(const std::string& vData);
  /// Stores the title (there is no read), then refreshes the path.
  void LogFileTitle(const std::string& vData);
  /// The path that PrintSubErrInf appends to; empty until the first refresh.
  const std::string& LogFilePath() const noexcept { return logFilePath_; }

  /// Replaces LastErr by GetSubErrInf(...) and LastErrCause by the
  /// failure's cause. Never fails: when the text cannot be allocated,
  /// LastErr holds the failure's description alone, or is emptied as the
  /// last resort; when the cause cannot be copied, only its code is kept.
  void SetSubErrInf(const std::string& SubName, const std::string& StepName,
                    const platform::Failure& exIn) noexcept;

  /// The error-information text for the arguments and ClassName.
  std::string GetSubErrInf(const std::string& SubName, const std::string& StepName,
                           const platform::Failure& exIn) const;

  /// @{
  /// Procedure templates (of a function, of a sub) in the library's
  /// error-handling pattern: ten lines, each ending in CR LF, with the
  /// arguments inserted verbatim.
  std::string GetFuncDemo(const std::string& FuncName, const std::string& FuncPara) const;
  std::string GetSubDemo(const std::string& SubName, const std::string& SubPara) const;
  /// @}

 private:
  static void WriteLogFile(const std::string& text, const std::string& path) noexcept;

  std::string lastErr_;
  platform::SystemCause lastCause_;
  std::string className_;
  std::string logFileTitle_;
  std::string logDir_;
  std::string logFilePath_;
};
