/*
 * Table-driven tests of LocaleText's formatting of times of day, dates, numbers, percents and
 * relative times, each given an explicit QLocale. Fixed inputs keep the expected text stable: 15
 * December 2020, a Tuesday, and a reference instant of noon UTC on 1 March 2024. The last test
 * calls the overloads that take no locale after setting the process default to German.
 */
#include "harness/TestEnvironment.h"
#include "support/LocaleText.h"

#include <QTimeZone>

#include <limits>

using LocaleText::DateStyle;
using LocaleText::Seconds;

class LocaleTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timesOfDay_data();
    void timesOfDay();
    void dates_data();
    void dates();
    void numbers_data();
    void numbers();
    void relativeTimes_data();
    void relativeTimes();
    void theUsersLocaleByDefault();
};

namespace {
// German percents expect a no-break space between the number and the sign.
const QString nbsp = QString(QChar(0x00A0));
}

void LocaleTextTest::timesOfDay_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("withoutSeconds");
    QTest::addColumn<QString>("withSeconds");
    // Qt's C locale writes 24 hours with seconds in its short format.
    QTest::newRow("C") << "C" << QTime(4, 36, 6) << "04:36"
                       << "04:36:06";
    QTest::newRow("C afternoon") << "C" << QTime(15, 19, 4) << "15:19"
                                 << "15:19:04";
    QTest::newRow("en_US") << "en_US" << QTime(15, 19, 4) << "3:19 PM"
                           << "3:19:04 PM";
    QTest::newRow("en_US morning") << "en_US" << QTime(4, 36, 6) << "4:36 AM"
                                   << "4:36:06 AM";
    QTest::newRow("en_GB") << "en_GB" << QTime(15, 19, 4) << "15:19"
                           << "15:19:04";
    QTest::newRow("de_DE") << "de_DE" << QTime(4, 36, 6) << "04:36"
                           << "04:36:06";
    // The day period before the hours stays there.
    QTest::newRow("ko_KR") << "ko_KR" << QTime(15, 19, 4) << "오후 3:19"
                           << "오후 3:19:04";
    // An invalid QTime gives empty text whether seconds are shown or hidden.
    QTest::newRow("not a time") << "en_US" << QTime() << ""
                                << "";
}

void LocaleTextTest::timesOfDay() {
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, withoutSeconds);
    QFETCH(QString, withSeconds);
    QCOMPARE(LocaleText::time(time, Seconds::hidden, QLocale(locale)), withoutSeconds);
    QCOMPARE(LocaleText::time(time, Seconds::shown, QLocale(locale)), withSeconds);
}

void LocaleTextTest::dates_data() {
    QTest::addColumn<QString>("locale");
    // Styles travel as int because DateStyle is not declared as a metatype; dates() converts them
    // back.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");
    const int weekday = int(DateStyle::weekdayDayMonth);
    QTest::newRow("C weekday") << "C" << weekday << "Tuesday, 15 December";
    QTest::newRow("en_US weekday") << "en_US" << weekday << "Tuesday, December 15";
    QTest::newRow("en_GB weekday") << "en_GB" << weekday << "Tuesday, 15 December";
    QTest::newRow("de_DE weekday") << "de_DE" << weekday << "Dienstag, 15. Dezember";
    // The year's own words go with it.
    QTest::newRow("ru_RU weekday") << "ru_RU" << weekday << "вторник, 15 декабря";
    // Japanese puts the month and day before the weekday, with no separator.
    QTest::newRow("ja_JP weekday") << "ja_JP" << weekday << "12月15日火曜日";
    QTest::newRow("en_US long") << "en_US" << int(DateStyle::longDate)
                                << "Tuesday, December 15, 2020";
    QTest::newRow("de_DE long") << "de_DE" << int(DateStyle::longDate)
                                << "Dienstag, 15. Dezember 2020";
    // Short dates use a two-digit year, so 2020 becomes 20.
    QTest::newRow("en_US short") << "en_US" << int(DateStyle::shortDate) << "12/15/20";
    QTest::newRow("de_DE short") << "de_DE" << int(DateStyle::shortDate) << "15.12.20";
}

void LocaleTextTest::dates() {
    QFETCH(QString, locale);
    QFETCH(int, style);
    QFETCH(QString, expected);
    QCOMPARE(LocaleText::date(QDate(2020, 12, 15), DateStyle(style), QLocale(locale)), expected);
}

void LocaleTextTest::numbers_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("percent");
    QTest::newRow("C") << "C" << 45.3 << 1 << "45.3"
                       << "45.3%";
    QTest::newRow("en_US") << "en_US" << 45.3 << 1 << "45.3"
                           << "45.3%";
    QTest::newRow("en_GB") << "en_GB" << 45.3 << 1 << "45.3"
                           << "45.3%";
    QTest::newRow("de_DE") << "de_DE" << 45.3 << 1 << "45,3"
                           << "45,3" + nbsp + "%";
    QTest::newRow("de_DE negative") << "de_DE" << -0.85 << 2 << "-0,85"
                                    << "-0,85" + nbsp + "%";
    // 0.853 rounded to one decimal gives 0.9.
    QTest::newRow("en_US rounded") << "en_US" << 0.853 << 1 << "0.9"
                                   << "0.9%";
    QTest::newRow("whole") << "en_US" << 100.0 << 0 << "100"
                           << "100%";
    // No group separators: "1.024" would read as a decimal in English.
    QTest::newRow("en_US thousands") << "en_US" << 1234.5 << 2 << "1234.50"
                                     << "1234.50%";
    QTest::newRow("de_DE thousands") << "de_DE" << 1024.0 << 0 << "1024"
                                     << "1024" + nbsp + "%";
    // Turkish writes the sign first.
    QTest::newRow("tr_TR") << "tr_TR" << 45.3 << 1 << "45,3"
                           << "%45,3";
    // NaN and negative infinity give "--" for both the number and the percent, in any of the
    // locales shown.
    QTest::newRow("not a number") << "de_DE" << std::numeric_limits<double>::quiet_NaN() << 1
                                  << "--"
                                  << "--";
    QTest::newRow("infinite") << "en_US" << -std::numeric_limits<double>::infinity() << 0 << "--"
                              << "--";
}

void LocaleTextTest::numbers() {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, number);
    QFETCH(QString, percent);
    QCOMPARE(LocaleText::number(value, decimals, QLocale(locale)), number);
    QCOMPARE(LocaleText::percent(value, decimals, QLocale(locale)), percent);
}

void LocaleTextTest::relativeTimes_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("secondsAgo"); // negative for ahead
    QTest::addColumn<QString>("expected");
    // These are seconds per minute, hour and day.
    constexpr qint64 m = 60, h = 3600, d = 86400;
    QTest::newRow("same instant") << "C" << qint64(0) << "just now";
    // Below 30 seconds the text is "just now" in the past and "now" ahead. At 30 it rounds to the
    // nearest minute, giving 1 min.
    QTest::newRow("29 s ago") << "C" << qint64(29) << "just now";
    QTest::newRow("29 s ahead") << "C" << qint64(-29) << "now";
    QTest::newRow("30 s ago rounds up") << "C" << qint64(30) << "1 min ago";
    QTest::newRow("20 min ago") << "en_US" << 20 * m << "20 min ago";
    // The German rows expect the same English words as the C rows.
    QTest::newRow("20 min ago, de_DE") << "de_DE" << 20 * m + 10 << "20 min ago";
    // Values round to the nearest unit with halves going up: 59.5 min gives 1 h, 2.5 h gives 3 h
    // and 2 h 29 min gives 2 h.
    QTest::newRow("59.5 min is an hour") << "C" << 59 * m + 30 << "1 h ago";
    QTest::newRow("three hours ahead, seconds short") << "C" << -(3 * h - 5) << "in 3 h";
    QTest::newRow("2.5 h ahead rounds up") << "en_GB" << -(2 * h + 30 * m) << "in 3 h";
    QTest::newRow("2 h 29 min ahead") << "C" << -(2 * h + 29 * m) << "in 2 h";
    QTest::newRow("in 3 h, de_DE") << "de_DE" << -(3 * h) << "in 3 h";
    // The unit grows at 23.5 h to days, at 6.5 days to weeks, at 30 days to months and at 360 days
    // to years, and the counts round within each unit. For example, 29 days is 4.14 weeks, which
    // gives 4 wk.
    QTest::newRow("23.5 h is a day") << "C" << 23 * h + 30 * m << "1 d ago";
    QTest::newRow("days") << "C" << 3 * d + 2 * h << "3 d ago";
    QTest::newRow("6.5 days is a week") << "C" << 6 * d + 12 * h << "1 wk ago";
    QTest::newRow("weeks") << "C" << 15 * d << "2 wk ago";
    QTest::newRow("29 days") << "C" << 29 * d << "4 wk ago";
    QTest::newRow("30 days is a month") << "C" << 30 * d << "1 mo ago";
    QTest::newRow("months ahead") << "C" << -65 * d << "in 2 mo";
    QTest::newRow("360 days is a year") << "C" << 360 * d << "1 yr ago";
    QTest::newRow("years") << "C" << 800 * d << "2 yr ago";
}

void LocaleTextTest::relativeTimes() {
    QFETCH(QString, locale);
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    // The time passed in is now minus secondsAgo, so positive values lie in the past and negative
    // ones ahead.
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());
    QCOMPARE(LocaleText::relative(now.addSecs(-secondsAgo), now, QLocale(locale)), expected);
}

void LocaleTextTest::theUsersLocaleByDefault() {
    // The overloads without a locale are expected to follow QLocale::setDefault, which is put back
    // to C at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime now(QDate(2020, 12, 15), QTime(4, 36, 6), QTimeZone::utc());
    QCOMPARE(LocaleText::time(now.time(), Seconds::shown), QString("04:36:06"));
    QCOMPARE(LocaleText::date(now.date(), DateStyle::weekdayDayMonth),
             QString("Dienstag, 15. Dezember"));
    QCOMPARE(LocaleText::percent(45.3, 1), QString("45,3" + nbsp + "%"));
    // A null date and time gives empty text.
    QCOMPARE(LocaleText::relative(QDateTime(), now), QString());
    QLocale::setDefault(QLocale::c());
}

TARVELO_TEST_MAIN(LocaleTextTest)
#include "tst_localetext.moc"
