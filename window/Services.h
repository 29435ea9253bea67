/// \file
/// What every window's services share, without a toolkit: the icon of a
/// message box, and the services that give Load the program's version
/// information and the commands their date texts. Each toolkit's folder
/// holds its dialogs and launcher (window/qt/Services.h,
/// window/win32/Services.h) and the implementations.
#pragma once

#include <string>

#include "platform/api/FileSystem.h"
#include "window/Commands.h"  // VersionInfo

namespace zelkarin {

/// The icon of a message box.
enum class MsgIcon { Critical, Information };

class VersionReader {
 public:
  virtual ~VersionReader() = default;
  /// The program's product name and file description; empty texts where it
  /// has none.
  virtual VersionInfo Read() = 0;
};

class DateFormat {
 public:
  virtual ~DateFormat() = default;
  /// The platform's general date text for the user's regional settings: the
  /// short date, a blank and the time; a value at exactly local midnight
  /// gives the date alone.
  virtual std::string DateText(platform::DateTime value) = 0;
};

}  // namespace zelkarin
