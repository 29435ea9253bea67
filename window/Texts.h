// How the window turns the library's values into the texts it shows.
#pragma once

#include <QString>
#include <string>

#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace zelkarin {

// The library's texts are UTF-8.
inline QString FromStd(const std::string& s) { return QString::fromStdString(s); }
inline std::string ToStd(const QString& s) { return s.toStdString(); }

// A value that a command writes into the text box (a name, a path, an error
// text that holds a path), with its control characters written as the
// visible escapes of errlog::EscapeControls (the error log's escape): CR as
// "\r", LF as "\n", a backslash as "\\", other controls as "\xHH"; TAB
// stays. So a labelled line is always one line, whatever the value holds.
QString Visible(const std::string& value);
QString Visible(const QString& value);

// "True" or "False".
QString BoolText(bool value);

// The general date text of the user's regional settings (the default
// QLocale): the short date, a blank and the time with its seconds (the
// locale's long time format without its time-zone name); a value at exactly
// local midnight shows the short date alone.
QString DateText(platform::DateTime value);

// One output line: label, TAB, value, CR LF.
QString Line(const QString& label, const QString& value);

// "Error <number>: <description>", the text of a failure that reached an
// event handler.
QString FailureText(const platform::Failure& failure);

// The text box's content as the commands read and write it has CR LF line
// ends; the widget keeps "\n". These convert at that boundary.
QString ToCrLf(const QString& widgetText);
QString FromCrLf(const QString& crlfText);

}  // namespace zelkarin
