#include "support/LocaleText.h"

#include <unicode/unum.h>

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// One piece of a QLocale date or time format: a run of one field letter
// ("yyyy", "mm"), or literal text (quoted text kept with its quotes).
struct Token {
    QString text;
    QChar field; // null for literal text
};

QList<Token> tokens(const QString& format) {
    QList<Token> pieces;
    const auto addLiteral = [&pieces](const QString& text) {
        if (!pieces.isEmpty() && pieces.last().field.isNull())
            pieces.last().text += text;
        else
            pieces.append({text, QChar()});
    };
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // Up to the closing quote ("''" inside stands for one quote).
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format.at(end) == u'\'') {
                    if (end + 1 < format.size() && format.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, format.size());
            addLiteral(format.mid(i, end - i));
            i = end;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype end = i + 1;
            while (end < format.size() && format.at(end) == c)
                ++end;
            pieces.append({format.mid(i, end - i), c});
            i = end;
        } else {
            addLiteral(QString(c));
            ++i;
        }
    }
    return pieces;
}

QString joined(const QList<Token>& pieces) {
    QString format;
    for (const Token& piece : pieces)
        format += piece.text;
    return format;
}

qsizetype fieldIndex(const QList<Token>& pieces, QChar field) {
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].field == field)
            return i;
    }
    return -1;
}

bool isLiteral(const QList<Token>& pieces, qsizetype i) {
    return i >= 0 && i < pieces.size() && pieces[i].field.isNull();
}

bool isQuoted(const Token& piece) {
    return piece.text.contains(u'\'');
}

// The long time format without its time zone ("h:mm:ss AP t" reads
// "h:mm:ss AP", "H:mm:ss (t)" reads "H:mm:ss").
QString withoutZone(const QString& format) {
    QList<Token> pieces = tokens(format);
    qsizetype zone = fieldIndex(pieces, u't');
    while (zone >= 0) {
        const bool fieldBefore = zone > 1 || (zone == 1 && !isLiteral(pieces, 0));
        const bool fieldAfter =
            zone + 2 < pieces.size() || (zone + 1 < pieces.size() && !isLiteral(pieces, zone + 1));
        const auto spaceOrBracket = [](QChar c) { return c.isSpace() || c == u'(' || c == u')'; };
        if (isLiteral(pieces, zone + 1) && !isQuoted(pieces[zone + 1])) {
            QString& after = pieces[zone + 1].text;
            while (!after.isEmpty() && spaceOrBracket(after.front()))
                after.remove(0, 1);
        }
        if (isLiteral(pieces, zone - 1) && !isQuoted(pieces[zone - 1])) {
            QString& before = pieces[zone - 1].text;
            while (!before.isEmpty() && spaceOrBracket(before.back()))
                before.chop(1);
            if (fieldBefore && fieldAfter)
                before += u' ';
        }
        pieces.removeAt(zone);
        zone = fieldIndex(pieces, u't');
    }
    return joined(pieces).trimmed();
}

// The long date format without the year and the literal text that belongs
// to it: before a later field, what follows the year ("yyyy年M月d日dddd"
// reads "M月d日dddd"); as the last field, what precedes and follows it
// ("dddd, MMMM d, yyyy" reads "dddd, MMMM d"; "d MMMM yyyy 'г'." reads "d MMMM").
QString withoutYear(const QString& format) {
    QList<Token> pieces = tokens(format);
    const qsizetype year = fieldIndex(pieces, u'y');
    if (year < 0)
        return format;
    bool laterField = false;
    for (qsizetype i = year + 1; i < pieces.size(); ++i)
        laterField = laterField || !pieces[i].field.isNull();
    if (laterField) {
        qsizetype end = year + 1;
        while (isLiteral(pieces, end))
            ++end;
        pieces.remove(year, end - year);
    } else {
        qsizetype start = year;
        while (start > 0 && isLiteral(pieces, start - 1))
            --start;
        // A year alone, or only after literal text, leaves that text.
        if (start == 0)
            start = year;
        pieces.remove(start, pieces.size() - start);
    }
    return joined(pieces).trimmed();
}

// The short format's seconds with the separator before them removed
// ("HH:mm:ss" reads "HH:mm").
QString withoutSeconds(const QString& format) {
    QList<Token> pieces = tokens(format);
    const qsizetype seconds = fieldIndex(pieces, u's');
    if (seconds < 0)
        return format;
    qsizetype start = seconds;
    if (seconds > 1 && isLiteral(pieces, seconds - 1))
        start = seconds - 1;
    pieces.remove(start, seconds + 1 - start);
    return joined(pieces).trimmed();
}

// The short format with seconds after the minutes, behind the separator
// that stands between hours and minutes ("h:mm AP" reads "h:mm:ss AP");
// empty when the format has no such separator.
QString withSeconds(const QString& format) {
    QList<Token> pieces = tokens(format);
    const qsizetype minutes = fieldIndex(pieces, u'm');
    if (minutes < 2 || !isLiteral(pieces, minutes - 1) || isQuoted(pieces[minutes - 1]))
        return {};
    const QChar hour = pieces[minutes - 2].field;
    if (hour != u'h' && hour != u'H')
        return {};
    pieces.insert(minutes + 1, {pieces[minutes - 1].text, QChar()});
    pieces.insert(minutes + 2, {QStringLiteral("ss"), u's'});
    return joined(pieces);
}

QByteArray icuName(const QLocale& locale) {
    return locale.language() == QLocale::C ? QByteArray("en_US_POSIX") : locale.name().toLatin1();
}

struct Affixes {
    QString prefix;
    QString suffix;
};

// Where the locale puts its percent sign, from the positive part of its
// percent pattern ("#,##0 %" gives the suffix " %", "%#,##0" the prefix "%").
Affixes readPercentAffixes(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format =
        unum_open(UNUM_PERCENT, nullptr, 0, icuName(locale).constData(), nullptr, &status);
    std::array<UChar, 128> buffer{};
    int32_t length = 0;
    if (U_SUCCESS(status) && format)
        length = unum_toPattern(format, false, buffer.data(), int32_t(buffer.size()), &status);
    if (format)
        unum_close(format);
    if (U_FAILURE(status) || length <= 0 || length > int32_t(buffer.size()))
        return {QString(), locale.percent()};

    const QString pattern =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
    const auto isNumberPart = [](QChar c) {
        return c == u'#' || c == u'@' || c == u',' || c == u'.' || (c >= u'0' && c <= u'9');
    };
    Affixes affixes;
    QString* affix = &affixes.prefix;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                *affix += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (quoted) {
            *affix += c;
        } else if (c == u';') {
            break; // the negative part follows
        } else if (isNumberPart(c)) {
            affix = &affixes.suffix;
        } else if (c == u'%') {
            *affix += locale.percent();
        } else {
            *affix += c;
        }
    }
    if (!(affixes.prefix + affixes.suffix).contains(locale.percent()))
        return {QString(), locale.percent()};
    return affixes;
}

// The same, kept per locale: a list's rows ask at every paint.
Affixes percentAffixes(const QLocale& locale) {
    thread_local QHash<QString, Affixes> known;
    const QString name = locale.name();
    auto found = known.constFind(name);
    if (found == known.cend())
        found = known.insert(name, readPercentAffixes(locale));
    return *found;
}

struct Unit {
    qint64 milliseconds;
    const char* name;
};

} // namespace

namespace LocaleText {

QString timeFormat(Seconds seconds, const QLocale& locale) {
    const QString shortFormat = locale.timeFormat(QLocale::ShortFormat);
    const bool hasSeconds = fieldIndex(tokens(shortFormat), u's') >= 0;
    if (seconds == Seconds::hidden)
        return hasSeconds ? withoutSeconds(shortFormat) : shortFormat;
    if (hasSeconds)
        return shortFormat;
    const QString extended = withSeconds(shortFormat);
    return extended.isEmpty() ? withoutZone(locale.timeFormat(QLocale::LongFormat)) : extended;
}

QString time(const QTime& time, Seconds seconds, const QLocale& locale) {
    if (!time.isValid())
        return {};
    return locale.toString(time, timeFormat(seconds, locale));
}

QString dateFormat(DateStyle style, const QLocale& locale) {
    switch (style) {
    case DateStyle::shortDate:
        return locale.dateFormat(QLocale::ShortFormat);
    case DateStyle::longDate:
        return locale.dateFormat(QLocale::LongFormat);
    case DateStyle::weekdayDayMonth:
        break;
    }
    return withoutYear(locale.dateFormat(QLocale::LongFormat));
}

QString date(const QDate& date, DateStyle style, const QLocale& locale) {
    if (!date.isValid())
        return {};
    return locale.toString(date, dateFormat(style, locale));
}

QString number(double value, int decimals, const QLocale& locale) {
    if (!std::isfinite(value))
        return QStringLiteral("--");
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', std::clamp(decimals, 0, 6));
}

QString percent(double value, int decimals, const QLocale& locale) {
    if (!std::isfinite(value))
        return QStringLiteral("--");
    const Affixes affixes = percentAffixes(locale);
    const QString sign = value < 0 ? locale.negativeSign() : QString();
    return sign + affixes.prefix + number(std::fabs(value), decimals, locale) + affixes.suffix;
}

QString relative(const QDateTime& date, const QDateTime& now, const QLocale& locale) {
    if (!date.isValid() || !now.isValid())
        return {};
    const qint64 span = date.msecsTo(now); // positive for a date before now
    const bool past = span >= 0;
    const double distance = std::fabs(double(span));
    constexpr qint64 minute = 60'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Each unit serves while its rounded count stays below the next unit.
    static constexpr std::array<Unit, 6> units{{
        {minute, "min"},
        {hour, "h"},
        {day, "d"},
        {7 * day, "wk"},
        {2'629'746'000, "mo"}, // a twelfth of a mean Gregorian year
        {31'556'952'000, "yr"},
    }};
    // Half a minute or less either way is now.
    if (distance < minute / 2.0)
        return past ? QStringLiteral("just now") : QStringLiteral("now");
    qsizetype chosen = 0;
    double count = std::round(distance / double(minute));
    while (chosen + 1 < qsizetype(units.size())) {
        // The rounded count that reaches the next unit moves up to it.
        const Unit& next = units[chosen + 1];
        const double inNext = distance / double(next.milliseconds);
        const bool reachesNext =
            chosen == 3 ? std::round(distance / double(day)) >= 30
                        : count * double(units[chosen].milliseconds) >= double(next.milliseconds);
        if (!reachesNext)
            break;
        ++chosen;
        count = std::max(1.0, std::round(inNext));
    }
    // A span of milliseconds in qint64 keeps every count far inside qint64.
    const QString amount =
        locale.toString(static_cast<qint64>(count)) + u' ' + QLatin1String(units[chosen].name);
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace LocaleText
