#include "models/ClipboardContentType.h"

#include <QByteArray>
#include <QUrl>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// The C locale, whatever locale the application has set for the process.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isURL(QStringView trimmed) {
    if (!trimmed.contains(QLatin1String("://")))
        return false;
    return QUrl(trimmed.toString(), QUrl::StrictMode).isValid();
}

bool isEmail(QStringView trimmed) {
    return trimmed.contains(QLatin1Char('@')) && trimmed.contains(QLatin1Char('.')) &&
           !trimmed.contains(QLatin1Char(' '));
}

bool isNumber(QStringView trimmed) {
    if (trimmed.isEmpty())
        return false;
    // Every number the conversion accepts begins with one of these (digits,
    // sign, point, "inf", "nan"); anything else need not be copied to find out.
    const QChar first = trimmed.front();
    if (!first.isDigit() && !QStringView(u"+-.iInN").contains(first))
        return false;
    const QByteArray bytes = trimmed.toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    strtod_l(begin, &end, cLocale());
    // A NUL inside the text stops the conversion early, so it never counts
    // as consumed: the whole text must have been read.
    return end != begin && end == begin + bytes.size();
}

bool isCode(QStringView trimmed) {
    static const char* const markers[] = {"{", "func ", "class ", "import ", "let ", "var "};
    for (const char* marker : markers) {
        if (trimmed.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace

namespace ClipboardContentTypes {

QString rawValue(ClipboardContentType type) {
    switch (type) {
    case ClipboardContentType::text:
        return QStringLiteral("text");
    case ClipboardContentType::url:
        return QStringLiteral("url");
    case ClipboardContentType::email:
        return QStringLiteral("email");
    case ClipboardContentType::code:
        return QStringLiteral("code");
    case ClipboardContentType::number:
        return QStringLiteral("number");
    }
    return QStringLiteral("text");
}

ClipboardContentType detect(const QString& text) {
    // A view, so that a long text is not copied to be classified.
    const QStringView trimmed = QStringView(text).trimmed();
    if (isURL(trimmed))
        return ClipboardContentType::url;
    if (isEmail(trimmed))
        return ClipboardContentType::email;
    if (isNumber(trimmed))
        return ClipboardContentType::number;
    if (isCode(trimmed))
        return ClipboardContentType::code;
    return ClipboardContentType::text;
}

} // namespace ClipboardContentTypes
