#include "errlog/KolLog.h"

#include <cstdio>

#include "errlog/VisibleText.h"
#include "platform/host/AppInfo.h"
#include "platform/host/AppendToFile.h"
#include "platform/host/Clock.h"
#include "platform/host/LogFileText.h"

namespace {

constexpr const char* kCrLf = "\r\n";

// Two-digit (or four-digit, for the year) zero-padded fields.
std::string FormatStamp(const platform::LocalTime& t) {
  // The stamp takes 19 characters and a terminator, as in "2024-03-05 07:08:09"; snprintf cuts a
  // longer result instead of overrunning the buffer.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string FormatDay(const platform::LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace

void KolLog::Init(const std::string& ClassName, const std::string& LogDir,
                  const std::string& LogFileTitle) {
  className_ = ClassName;
  logFileTitle_ = LogFileTitle.empty() ? platform::AppTitle() : LogFileTitle;
  logDir_ = LogDir.empty() ? platform::AppPath() : LogDir;
}

void KolLog::PrintSubErrInf(const std::string& SubName, const std::string& StepName,
                            const platform::Failure& exIn) const noexcept {
  // GetSubErrInf runs before WriteLogFile's own try block, so without this one its exception would
  // leave a noexcept method and end the program.
  try {
    WriteLogFile(GetSubErrInf(SubName, StepName, exIn), logFilePath_);
  } catch (...) {
    // Out of memory while building the text: the entry is lost, as any
    // entry that cannot be written.
  }
}

void KolLog::RefreshFilePath() {
  // The day is fixed here, not at each write: title "App" on 5 March 2024 gives "App20240305.err"
  // until the next refresh, even past midnight.
  logFilePath_ =
      logDir_ + platform::kPathSeparator + logFileTitle_ + FormatDay(platform::LocalNow()) + ".err";
}

void KolLog::ClearErr() noexcept {
  lastErr_.clear();
  lastCause_ = platform::SystemCause{};
}

// Unlike Init, this stores an empty value as it is, without the fallback to the program's folder.
void KolLog::LogDir(const std::string& vData) {
  logDir_ = vData;
  RefreshFilePath();
}

void KolLog::LogFileTitle(const std::string& vData) {
  logFileTitle_ = vData;
  RefreshFilePath();
}

void KolLog::SetSubErrInf(const std::string& SubName, const std::string& StepName,
                          const platform::Failure& exIn) noexcept {
  try {
    lastErr_ = GetSubErrInf(SubName, StepName, exIn);
  } catch (...) {
    try {
      lastErr_ = exIn.Description();
    } catch (...) {
      lastErr_.clear();
    }
  }
  try {
    lastCause_ = exIn.Cause();
  } catch (...) {
    // Out of memory for the call or the path: the code needs none.
    lastCause_ = platform::SystemCause{exIn.Cause().code, {}, {}};
  }
}

std::string KolLog::GetSubErrInf(const std::string& SubName, const std::string& StepName,
                                 const platform::Failure& exIn) const {
  std::string text;
  // The 3 counts the dot and both brackets: "Foo", "Bar", "open" and "no file" need 3+3+4+7+3 = 20
  // characters.
  text.reserve(className_.size() + SubName.size() + StepName.size() + exIn.Description().size() +
               3);
  text += className_;
  text += '.';
  text += SubName;
  text += '[';
  text += StepName;
  text += ']';
  text += exIn.Description();
  return text;
}

std::string KolLog::GetFuncDemo(const std::string& FuncName, const std::string& FuncPara) const {
  std::string t;
  t += "Public Function " + FuncName + "(" + FuncPara + ") As String" + kCrLf;
  // The std::string wrapper is needed because two C string pointers cannot be joined with +.
  t += std::string("\tDim strStepName As String") + kCrLf;
  t += std::string("\tOn Error GoTo ErrOcc:") + kCrLf;
  t += "\t" + FuncName + " = \"OK\"" + kCrLf;
  t += std::string("\tOn Error GoTo 0") + kCrLf;
  t += std::string("\tExit Function") + kCrLf;
  t += std::string("ErrOcc:") + kCrLf;
  t += "\t" + FuncName + " = moKolLog.GetSubErrInf(\"" + FuncName + "\",strStepName,Err)" + kCrLf;
  t += std::string("\tOn Error GoTo 0") + kCrLf;
  t += std::string("End Function") + kCrLf;
  return t;
}

std::string KolLog::GetSubDemo(const std::string& SubName, const std::string& SubPara) const {
  std::string t;
  t += "Public Sub " + SubName + "(" + SubPara + ")" + kCrLf;
  t += std::string("\tDim strStepName As String") + kCrLf;
  t += std::string("\tOn Error GoTo ErrOcc:") + kCrLf;
  // A sub returns no value, so its template clears LastErr on success and sets it on failure,
  // where the function template returns "OK" or the error text.
  t += std::string("\tmoKolLog.ClearErr") + kCrLf;
  t += std::string("\tOn Error GoTo 0") + kCrLf;
  t += std::string("\tExit Sub") + kCrLf;
  t += std::string("ErrOcc:") + kCrLf;
  t += "\tmoKolLog.SetSubErrInf(\"" + SubName + "\",strStepName,Err)" + kCrLf;
  t += std::string("\tOn Error GoTo 0") + kCrLf;
  t += std::string("End Sub") + kCrLf;
  return t;
}

void KolLog::WriteLogFile(const std::string& text, const std::string& path) noexcept {
  try {
    std::string entry = FormatStamp(platform::LocalNow());
    entry += kCrLf;
    // Escaped in the file only, so that no text can end its line and forge
    // an entry of its own; LastErr and the returned texts stay as they are.
    entry += errlog::EscapeControls(text);
    entry += kCrLf;
    platform::AppendToFile(path, platform::LogFileText(entry));
  } catch (...) {
    // Swallowed: an entry that cannot be written is lost without a report.
  }
}
