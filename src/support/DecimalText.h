#pragma once

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>

// Numbers written into web requests.
namespace DecimalText {

// The shortest decimal text that reads back to the same double, with ".0"
// after a whole number (52.52, -0.1278, 13.0); "nan" or "inf" for a value
// that is not finite (callers refuse those first).
inline QString shortest(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// printf's "%.<decimals>f" in the C locale, whatever the user's locale: the
// exact value rounded to that many decimals, an exact half to even ("72" for
// 72.5 at no decimals), "-0" for a small negative value, "inf" or "nan" for a
// value that is not finite.
inline QString fixed(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("inf");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace DecimalText
