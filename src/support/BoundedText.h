#pragma once

#include <QChar>
#include <QString>

// Outside text (a track title, a pasted snippet) can be any length; a line
// on screen shows a few hundred characters at most. Views lay out only the
// head of such a text, so a text of 200,000 characters costs what a short one
// does.
namespace BoundedText {

// More characters than one line shows on the widest screen.
constexpr qsizetype lineCharacters = 2000;

inline const QString& ellipsis() {
    static const QString text(QChar(0x2026));
    return text;
}

// The first `limit` characters of `text`, followed by an ellipsis when there
// were more; a surrogate pair is never split.
inline QString head(const QString& text, qsizetype limit) {
    if (limit < 0 || text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + ellipsis();
}

} // namespace BoundedText
