#include "models/ClipboardItem.h"

#include <QTextBoundaryFinder>

QString ClipboardItem::preview() const {
    const QString trimmed = content.trimmed();
    if (trimmed.size() <= previewLength)
        return trimmed;
    // Count grapheme clusters, so that an accent or an emoji sequence is
    // never cut in half.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    qsizetype position = 0;
    while (count < previewLength) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return trimmed;
        position = next;
        ++count;
    }
    if (position >= trimmed.size())
        return trimmed;
    return trimmed.left(position) + QStringLiteral("...");
}
