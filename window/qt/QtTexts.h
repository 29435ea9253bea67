/// \file
/// The Qt window's texts: QString at the toolkit's boundary (the library's
/// and the commands' texts are UTF-8), the general date text of QLocale, and
/// the text box's line ends.
#pragma once

#include <QString>
#include <string>

#include "platform/api/FileSystem.h"

namespace zelkarin {

/// The library's texts are UTF-8.
inline QString FromStd(const std::string& s) { return QString::fromStdString(s); }
inline std::string ToStd(const QString& s) { return s.toStdString(); }

/// The general date text of the user's regional settings (the default
/// QLocale): the short date, a blank and the time with its seconds (the
/// locale's long time format without its time-zone name); a value at exactly
/// local midnight shows the short date alone.
QString DateText(platform::DateTime value);

/// The text box's content as the commands read and write it has CR LF line
/// ends; the widget keeps "\n". These convert at that boundary.
QString ToCrLf(const QString& widgetText);
QString FromCrLf(const QString& crlfText);

}  // namespace zelkarin
