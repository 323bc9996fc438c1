#include "features/notes/NoteRowContent.h"

#include "extensions/NotchColors.h"
#include "support/Symbols.h"
#include "views/components/ElidedLabel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

enum class Shape { shortPlain, plain, broken };

// Whether the text has a line break, and whether it is short text of the
// common alphabets whose width a character count can bound.
Shape shapeOf(const QString& text, qsizetype shortLength) {
    bool common = text.size() <= shortLength;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029)
            return Shape::broken;
        common = common && u < 0x0530;
    }
    return common ? Shape::shortPlain : Shape::plain;
}

} // namespace

NoteRowContent::NoteRowContent(QObject* parent) : SwipeRowDelegate(parent) {
    m_font = QGuiApplication::font();
    m_font.setPixelSize(textPixels);
    // Latin, Greek and Cyrillic letters are no wider than this.
    m_widestCharacter = std::max(1.0, QFontMetricsF(m_font).maxWidth());
}

int NoteRowContent::textWidth(int contentWidth) const {
    return std::max(1, contentWidth - 2 * padding - spacing - buttonSide);
}

QStringList NoteRowContent::visibleLines(const QString& text, int contentWidth) const {
    return ElidedLabel::layoutLines(text, m_font, textWidth(contentWidth), maxLines);
}

int NoteRowContent::lineCount(const QString& text, int width) const {
    if (text.isEmpty())
        return 1;
    // Most notes are one short line: a long list is laid out from counting
    // characters, and only the notes that may not fit are measured.
    const Shape shape = shapeOf(text, static_cast<qsizetype>(width / m_widestCharacter));
    if (shape == Shape::shortPlain)
        return 1;
    if (shape == Shape::plain && QFontMetricsF(m_font).horizontalAdvance(text) <= width)
        return 1;
    return std::max<int>(1, ElidedLabel::layoutLines(text, m_font, width, maxLines).size());
}

int NoteRowContent::contentHeight(int width, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const double lineSpacing = QFontMetricsF(m_font).lineSpacing();
    const int textHeight =
        static_cast<int>(std::ceil(lineCount(text, textWidth(width)) * lineSpacing));
    return std::max(textHeight, buttonSide) + 2 * verticalPadding;
}

QRect NoteRowContent::buttonRect(const QRect& contentRect, const QModelIndex&) const {
    const QRect inner = contentRect.adjusted(padding, verticalPadding, -padding, -verticalPadding);
    return {inner.right() + 1 - buttonSide, inner.center().y() - buttonSide / 2, buttonSide,
            buttonSide};
}

QString NoteRowContent::buttonToolTip(const QModelIndex&) const {
    return QStringLiteral("Copy to clipboard");
}

void NoteRowContent::paintContent(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                  const QStyleOptionViewItem&) const {
    const QRect inner = rect.adjusted(padding, verticalPadding, -padding, -verticalPadding);
    const QStringList lines = visibleLines(index.data(Qt::DisplayRole).toString(), rect.width());
    const QFontMetricsF metrics(m_font);
    painter->setFont(m_font);
    painter->setPen(Qt::white);
    const double blockHeight = lines.size() * metrics.lineSpacing();
    double baseline = inner.top() + (inner.height() - blockHeight) / 2 + metrics.ascent();
    for (const QString& line : lines) {
        painter->drawText(QPointF(inner.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
    Symbols::paint(*painter, buttonRect(rect, index), QStringLiteral("doc.on.doc"),
                   NotchColors::secondary());
}
