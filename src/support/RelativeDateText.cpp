/*
 * Turns the distance between a date and a reference moment into a short relative phrase.
 * largestUnit picks the biggest calendar unit of which one whole one lies between the two local
 * times, with its truncated count. abbreviated passes that signed count to ICU's narrow relative
 * formatter for the locale, and falls back to an English count-and-suffix text when ICU fails or
 * its output does not fit.
 */
#include "support/RelativeDateText.h"

#include <unicode/ureldatefmt.h>

#include <array>

namespace {

// A truncated count of one unit, with the ICU unit used for formatting and the English
// abbreviation used for the fallback; the defaults describe zero seconds.
struct Amount {
    int value = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    const char* englishUnit = "s";
};

// The largest whole calendar unit from `from` to `to` (from <= to).
Amount largestUnit(const QDateTime& from, const QDateTime& to) {
    const QDate a = from.date();
    const QDate b = to.date();
    // The month count comes from calendar fields and is lowered by one when adding it overshoots
    // `to`: from 15 Jan 12:00 to 15 Mar 10:00 the fields give 2, but 15 Mar 12:00 is past 10:00,
    // so the count is 1 month.
    int months = (b.year() - a.year()) * 12 + (b.month() - a.month());
    if (months > 0 && from.addMonths(months) > to)
        --months;
    if (months >= 12)
        return {months / 12, UDAT_REL_UNIT_YEAR, "y"};
    if (months > 0)
        return {months, UDAT_REL_UNIT_MONTH, "mo"};
    // Same correction for days: Monday 23:00 to Wednesday 01:00 gives 2 by date, but Wednesday
    // 23:00 overshoots, so 1 day.
    qint64 days = a.daysTo(b);
    if (days > 0 && from.addDays(days) > to)
        --days;
    if (days >= 7)
        return {int(days / 7), UDAT_REL_UNIT_WEEK, "w"};
    if (days > 0)
        return {int(days), UDAT_REL_UNIT_DAY, "d"};
    // Below one day only elapsed seconds count: 5400 s gives 1 h, 59 s stays seconds.
    const qint64 seconds = from.secsTo(to);
    if (seconds >= 3600)
        return {int(seconds / 3600), UDAT_REL_UNIT_HOUR, "h"};
    if (seconds >= 60)
        return {int(seconds / 60), UDAT_REL_UNIT_MINUTE, "m"};
    return {int(seconds), UDAT_REL_UNIT_SECOND, "s"};
}

} // namespace

namespace RelativeDateText {

QString abbreviated(const QDateTime& date, const QDateTime& now, const QLocale& locale) {
    if (!date.isValid() || !now.isValid())
        return QString();
    // Equal moments take the future branch with a count of zero seconds.
    const bool past = date < now;
    const Amount amount = past ? largestUnit(date.toLocalTime(), now.toLocalTime())
                               : largestUnit(now.toLocalTime(), date.toLocalTime());
    const double value = past ? -double(amount.value) : double(amount.value);

    UErrorCode status = U_ZERO_ERROR;
    // The C locale has no ICU name, so it is formatted as English.
    const QByteArray name =
        locale.language() == QLocale::C ? QByteArray("en") : locale.name().toLatin1();
    URelativeDateTimeFormatter* formatter = ureldatefmt_open(
        name.constData(), nullptr, UDAT_STYLE_NARROW, UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_SUCCESS(status) && formatter) {
        std::array<UChar, 128> buffer{};
        const int32_t length = ureldatefmt_formatNumeric(formatter, value, amount.unit,
                                                         buffer.data(), buffer.size(), &status);
        ureldatefmt_close(formatter);
        // A length beyond the buffer means ICU's text did not fit; it is not used and the fallback
        // follows.
        if (U_SUCCESS(status) && length > 0 && length <= int32_t(buffer.size()))
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
    } else if (formatter) {
        ureldatefmt_close(formatter);
    }
    // Fallback: 3 hours past gives "3h ago", 2 days ahead "in 2d".
    const QString count = QString::number(amount.value) + QLatin1String(amount.englishUnit);
    return past ? count + QStringLiteral(" ago") : QStringLiteral("in ") + count;
}

} // namespace RelativeDateText
