#pragma once

#include <QChar>
#include <QString>

// The beginning of a text that can be of any length, for showing it where
// only a few lines fit: the whole text when it has at most `maxChars`
// characters, else its first `maxChars` (never half a surrogate pair)
// followed by "…". No copy of the whole text is made.
namespace BoundedText {

inline QString prefix(const QString& text, qsizetype maxChars) {
    if (maxChars < 1)
        return {};
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace BoundedText
