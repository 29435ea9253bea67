#include "window/qt/QtTexts.h"

#include <QDateTime>
#include <QLocale>
#include <chrono>

namespace zelkarin {

namespace {

bool IsSeparator(QChar c) { return c.isSpace() || c == QLatin1Char(','); }

// The locale's long time format (hours, minutes and seconds) without its
// time-zone field: the run of 't' outside quotes goes, with brackets right
// around it ("(t)", "[t]") and the blanks or comma that joined it to the
// rest ("HH:mm:ss t", "t HH:mm:ss", "h:mm:ss AP, t").
QString TimeFormatWithoutZone(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      out += c;
      continue;
    }
    if (quoted || c != QLatin1Char('t')) {
      out += c;
      continue;
    }
    while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t')) ++i;
    while (!out.isEmpty() && (out.back() == QLatin1Char('(') || out.back() == QLatin1Char('[')))
      out.chop(1);
    while (i + 1 < format.size() &&
           (format[i + 1] == QLatin1Char(')') || format[i + 1] == QLatin1Char(']')))
      ++i;
    // The separator on the zone's side goes; one between two other fields
    // stays.
    while (!out.isEmpty() && IsSeparator(out.back())) out.chop(1);
    if (out.isEmpty())
      while (i + 1 < format.size() && IsSeparator(format[i + 1])) ++i;
  }
  return out;
}

}  // namespace

QString DateText(platform::DateTime value) {
  // Milliseconds, rounded towards the past so that a value just before
  // midnight does not become midnight.
  const auto whole = std::chrono::floor<std::chrono::milliseconds>(value);
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(whole.time_since_epoch().count(), Qt::LocalTime);
  const QLocale locale;
  const QString date = locale.toString(local.date(), QLocale::ShortFormat);
  if (local.time() == QTime(0, 0) && whole == value) return date;
  return date + QLatin1Char(' ') + locale.toString(local.time(), TimeFormatWithoutZone(locale));
}

QString ToCrLf(const QString& widgetText) {
  QString out = widgetText;
  out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return out;
}

QString FromCrLf(const QString& crlfText) {
  QString out = crlfText;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

}  // namespace zelkarin
