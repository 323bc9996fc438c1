#include "models/ClipboardItem.h"

#include <QTextBoundaryFinder>

#include <algorithm>

QString ClipboardItem::preview() const {
    // Views of the content: a clipboard text can be hundreds of megabytes,
    // and only its first characters are shown.
    const QStringView trimmed = QStringView(content).trimmed();
    if (trimmed.size() <= previewLength)
        return trimmed.toString();
    // Count grapheme clusters, so that an accent or an emoji sequence is
    // never cut in half; only the beginning of the text is looked at.
    const QStringView head = trimmed.first(std::min<qsizetype>(trimmed.size(), previewWindow));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head.data(), head.size());
    int count = 0;
    qsizetype position = 0;
    while (count < previewLength) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next <= position)
            break;
        position = next;
        ++count;
    }
    if (position >= trimmed.size())
        return trimmed.toString();
    return head.first(position).toString() + QStringLiteral("...");
}
