// The texts the window makes of the library's values.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <chrono>

#include "window/qt/QtTexts.h"
#include "window/qt/tests/Scripted.h"

namespace {

// A local date and time as the component reports it.
platform::DateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  const QDateTime t(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
  return platform::DateTime(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& l) : saved_(QLocale()) { QLocale::setDefault(l); }
  ~LocaleScope() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

// The general date: the short date, a blank and the locale's time with its
// seconds but without a time-zone name (which the locale's long time format
// carries first, last, after a comma or in brackets).
TEST(DateText, ShortDateAndTimeWithSecondsOfTheUsersLocaleAndTheDateAloneAtMidnight) {
  struct Case {
    const char* locale;
    platform::DateTime value;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE", Local(2020, 9, 2, 14, 5, 9), "02.09.20 14:05:09"},
      {"de_DE", Local(2020, 9, 2, 0, 0, 0), "02.09.20"},              // exactly midnight
      {"de_DE", Local(2020, 9, 2, 0, 0, 1), "02.09.20 00:00:01"},     // a second later
      {"de_DE", Local(2020, 9, 2, 0, 0, 0, 1), "02.09.20 00:00:00"},  // a millisecond later
      {"de_DE", Local(2020, 9, 1, 23, 59, 59, 999), "01.09.20 23:59:59"},
      {"en_US", Local(2020, 9, 2, 14, 5, 9), "9/2/20 2:05:09 PM"},
      {"en_US", Local(2021, 1, 1, 0, 0, 0), "1/1/21"},
      {"C", Local(2020, 9, 2, 14, 5, 9), "2 Sep 2020 14:05:09"},
      {"zh_CN", Local(2020, 9, 2, 14, 5, 9), "2020/9/2 14:05:09"},          // the zone comes first
      {"es_ES", Local(2020, 9, 2, 14, 5, 9), "2/9/20 14:05:09"},            // "(t)"
      {"zh_HK", Local(2020, 9, 2, 14, 5, 9), "2/9/2020 下午2:05:09"},       // "[t]"
      {"sq_AL", Local(2020, 9, 2, 14, 5, 9), "2.9.20 2:05:09 E PASDITES"},  // ", t"
      {"bg_BG", Local(2020, 9, 2, 14, 5, 9), "2.09.20 г. 14:05:09 ч."},     // a quoted text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " " << c.expected);
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(zelkarin::DateText(c.value), QString::fromUtf8(c.expected));
  }
  // Past exact midnight by less than a millisecond is not midnight either.
  LocaleScope scope{QLocale(QStringLiteral("de_DE"))};
  EXPECT_EQ(zelkarin::DateText(Local(2020, 9, 2, 0, 0, 0) + std::chrono::microseconds(1)),
            "02.09.20 00:00:00");
}

// Two times of one minute are told apart in every locale, and no locale's
// text names the time zone.
TEST(DateText, SecondsAlwaysAndNeverAZone) {
  const platform::DateTime first = Local(2020, 9, 2, 14, 5, 9);
  const platform::DateTime second = Local(2020, 9, 2, 14, 5, 41);
  const QString zone = QDateTime(QDate(2020, 9, 2), QTime(14, 5, 9)).timeZoneAbbreviation();
  ASSERT_FALSE(zone.isEmpty());
  int locales = 0;
  for (const QLocale& l :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    SCOPED_TRACE(l.name().toStdString());
    LocaleScope scope{l};
    const QString a = zelkarin::DateText(first);
    EXPECT_NE(a, zelkarin::DateText(second));
    EXPECT_FALSE(a.contains(zone)) << a.toStdString();
    EXPECT_EQ(a, a.trimmed());
    ++locales;
  }
  EXPECT_GT(locales, 100);
}

TEST(BoxText, CrLfOutsideAndTheWidgetsLineBreaksInside) {
  struct Case {
    const char* crlf;
    const char* widget;
  };
  const Case cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"\r\n\r\n", "\n\n"},
      {"no line end", "no line end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crlf);
    EXPECT_EQ(zelkarin::FromCrLf(c.crlf), QString::fromLatin1(c.widget));
    EXPECT_EQ(zelkarin::ToCrLf(c.widget), QString::fromLatin1(c.crlf));
  }
}

}  // namespace
