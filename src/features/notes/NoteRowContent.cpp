#include "features/notes/NoteRowContent.h"

#include "extensions/NotchColors.h"
#include "support/Symbols.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Characters below this are measured once per font and added up.
constexpr char16_t kTableEnd = 0x0250;

bool isLineBreak(char16_t u) {
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The advances of the single characters of the Latin range in `font`.
QList<float> advances(const QFont& font) {
    static QHash<QString, QList<float>> tables;
    const auto known = tables.constFind(font.key());
    if (known != tables.cend())
        return *known;
    QList<float> table(kTableEnd, 0.0f);
    const QFontMetricsF metrics(font);
    for (char16_t u = 0x20; u < kTableEnd; ++u)
        table[u] = static_cast<float>(metrics.horizontalAdvance(QChar(u)));
    tables.insert(font.key(), table);
    return table;
}

struct Estimate {
    bool lineBreak = false;
    bool latin = true;
    double width = 0;
};

// The text's width as the sum of its characters' advances, when all of them
// are in the table.
Estimate estimate(const QString& text, const QList<float>& table) {
    Estimate out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isLineBreak(u)) {
            out.lineBreak = true;
            return out;
        }
        if (u < 0x20 || u >= kTableEnd)
            out.latin = false;
        else
            out.width += table.at(u);
    }
    return out;
}

} // namespace

NoteRowContent::NoteRowContent(QObject* parent)
    : SwipeRowDelegate(parent), m_font(Fonts::systemFont(textPixels)),
      m_advances(advances(m_font)) {}

int NoteRowContent::textWidth(int contentWidth) const {
    return std::max(1, contentWidth - 2 * padding - spacing - buttonSide);
}

QStringList NoteRowContent::visibleLines(const QString& text, int contentWidth) const {
    return ElidedLabel::layoutLines(text, m_font, textWidth(contentWidth), maxLines);
}

int NoteRowContent::lineCount(const QString& text, int width) const {
    if (text.isEmpty())
        return 1;
    // A long list is laid out at every width it gets, so most notes are
    // measured by adding up their characters' advances; only the ones that
    // cannot be told apart that way are laid out.
    const Estimate guess = estimate(text, m_advances);
    if (!guess.lineBreak) {
        if (guess.latin) {
            // Kerning moves a line by a few pixels at most, either way.
            const double slack = 2 + guess.width * 0.03;
            if (guess.width + slack <= width)
                return 1;
            if (guess.width - slack > width)
                return maxLines;
        } else if (QFontMetricsF(m_font).horizontalAdvance(text) <= width) {
            return 1;
        }
    }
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
