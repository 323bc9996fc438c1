/*
 * Picks and reads the plain-text format among those a clipboard owner offers. charsetOf() tells
 * whether a format is text and which character set it names. rank() turns that into a score,
 * preferredFormat() keeps the best-scoring format, and decode() converts bytes with the same
 * character-set reading.
 */
#include "platform/PasteboardText.h"

#include <QStringDecoder>

namespace {

// The character set a format names: "" for none; nullopt when it is no text.
std::optional<QByteArray> charsetOf(QByteArrayView format) {
    // Trimmed and lower-cased, so "UTF8_STRING" and " Text/Plain " match.
    const QByteArray lower = format.toByteArray().trimmed().toLower();
    if (lower == "utf8_string")
        return QByteArray("utf-8");
    if (lower == "string")
        return QByteArray("iso-8859-1");
    if (lower == "text")
        return QByteArray(); // the owner picks the type of its answer
    // "text/uri-list" fails this test and yields nullopt.
    const QList<QByteArray> parts = lower.split(';');
    if (parts.constFirst().trimmed() != "text/plain")
        return std::nullopt;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        if (!parameter.startsWith("charset="))
            continue;
        // Skips the eight characters of "charset=".
        QByteArray charset = parameter.mid(8).trimmed();
        // Strips surrounding quotes: charset="utf-8" becomes utf-8.
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        return charset;
    }
    // A bare "text/plain" gets an empty character set, which decode() reads as UTF-8.
    return QByteArray();
}

// Higher is better; 0 is not text.
int rank(QByteArrayView format) {
    const std::optional<QByteArray> charset = charsetOf(format);
    if (!charset)
        return 0;
    const QByteArray lower = format.toByteArray().trimmed().toLower();
    // Ranks include text/plain;charset=utf-8 at 7, UTF8_STRING at 6, bare text/plain at 5, a
    // charset the decoder knows at 4, and TEXT at 1.
    if (*charset == "utf-8" || *charset == "utf8")
        return lower == "utf8_string" ? 6 : 7;
    if (lower.startsWith("text/plain") && charset->isEmpty())
        return 5; // plain text without a charset is taken as UTF-8
    if (!charset->isEmpty())
        return QStringDecoder(charset->constData()).isValid() ? 4 : 0;
    if (lower == "string")
        return 3;
    return 1; // "TEXT": whatever the owner makes of it
}

} // namespace

namespace PasteboardText {

QByteArray preferredFormat(const QList<QByteArray>& formats) {
    QByteArray best;
    int bestRank = 0;
    for (const QByteArray& format : formats) {
        const int r = rank(format);
        // The strict comparison keeps the earliest of equal ranks. An empty list, or one with no
        // text, returns an empty array.
        if (r > bestRank) {
            best = format;
            bestRank = r;
        }
    }
    return best;
}

std::optional<QString> decode(QByteArrayView format, QByteArrayView bytes) {
    const std::optional<QByteArray> charset = charsetOf(format);
    if (!charset)
        return std::nullopt;
    // The empty character set covers TEXT and bare text/plain.
    if (charset->isEmpty() || *charset == "utf-8" || *charset == "utf8")
        return QString::fromUtf8(bytes);
    if (*charset == "iso-8859-1" || *charset == "latin1")
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(charset->constData());
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    // Bytes invalid in the named character set reject the whole text; the UTF-8 path above
    // substitutes replacement characters instead.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace PasteboardText
