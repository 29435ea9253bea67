#include "window/Texts.h"

#include <QDateTime>
#include <QLocale>
#include <chrono>

namespace zelkarin {

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString DateText(platform::DateTime value) {
  // Milliseconds, rounded towards the past so that a value just before
  // midnight does not become midnight.
  const auto whole = std::chrono::floor<std::chrono::milliseconds>(value);
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(whole.time_since_epoch().count(), Qt::LocalTime);
  const QLocale locale;
  const QString date = locale.toString(local.date(), QLocale::ShortFormat);
  if (local.time() == QTime(0, 0) && whole == value) return date;
  return date + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
}

QString Line(const QString& label, const QString& value) {
  return label + QLatin1Char('\t') + value + QStringLiteral("\r\n");
}

QString FailureText(const platform::Failure& failure) {
  return QStringLiteral("Error %1: %2").arg(failure.Number()).arg(FromStd(failure.Description()));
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
