/*
 * Paints one task row inside the swipe delegate: a check symbol at the left and a one-line title
 * beside it. Both are coloured by a done amount between 0 and 1. doneAmount() takes the check
 * state from the model and, when a FadeTracker is present, lets the tracker supply the value for
 * the task's id. This lets look() blend the row while a toggle fades. buttonRect, titleRect,
 * contentHeight and visibleTitle share the same padding, check and spacing constants, so the cut
 * title fits the area it is drawn in.
 */
#include "features/todo/TodoRowContent.h"

#include "extensions/NotchColors.h"
#include "support/Symbols.h"
#include "ui/ElidedLabel.h"
#include "ui/FadeTracker.h"
#include "ui/Fonts.h"
#include "ui/RecordListModel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Linear blend of each RGBA channel: t 0 gives `from`, t 1 gives `to` and 0.5 the midpoint; t is
// not clamped.
QColor mix(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(lerp(from.redF(), to.redF())),
                            static_cast<float>(lerp(from.greenF(), to.greenF())),
                            static_cast<float>(lerp(from.blueF(), to.blueF())),
                            static_cast<float>(lerp(from.alphaF(), to.alphaF())));
}

} // namespace

TodoRowContent::Look TodoRowContent::look(double done) {
    Look look;
    // A symbol cannot blend, so it switches halfway: at 0.4 the row still shows the circle, at 0.5
    // the check mark.
    look.symbol = done >= 0.5 ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    look.checkTint = mix(NotchColors::secondary(), NotchColors::systemGreen(), done);
    look.titleColor = mix(Qt::white, NotchColors::tertiary(), done);
    look.strikeColor = NotchColors::tertiary();
    // The strike fades in through its alpha. At 0 it is invisible and paintContent skips it; at
    // 0.5 it has half the tertiary colour's alpha.
    look.strikeColor.setAlphaF(look.strikeColor.alphaF() * done);
    return look;
}

TodoRowContent::TodoRowContent(const FadeTracker* fades, QObject* parent)
    : SwipeRowDelegate(parent), m_fades(fades), m_font(Fonts::systemFont(textPixels)) {}

double TodoRowContent::doneAmount(const QModelIndex& index) const {
    // The settled value from the model: 1 when checked, 0 otherwise.
    const double resting = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1.0 : 0.0;
    if (!m_fades)
        return resting;
    // The tracker is handed the task's id and the settled value and returns the amount to draw.
    return m_fades->value(index.data(ListRoles::id).toUuid(), resting);
}

int TodoRowContent::contentHeight(int, const QModelIndex&) const {
    const int line = static_cast<int>(std::ceil(QFontMetricsF(m_font).lineSpacing()));
    // The taller of one text line (rounded up) and the 14-pixel check, plus 3 pixels above and
    // below. For example, a line spacing of 14.6 rounds to 15, giving 15 + 6 = 21.
    return std::max(line, checkSide) + 2 * verticalPadding;
}

QRect TodoRowContent::buttonRect(const QRect& contentRect, const QModelIndex&) const {
    const QRect inner = contentRect.adjusted(padding, verticalPadding, -padding, -verticalPadding);
    // A checkSide square at the left edge of the padded area, centred vertically on it.
    return {inner.left(), inner.center().y() - checkSide / 2, checkSide, checkSide};
}

QRect TodoRowContent::titleRect(const QRect& contentRect) const {
    const QRect inner = contentRect.adjusted(padding, verticalPadding, -padding, -verticalPadding);
    return inner.adjusted(checkSide + spacing, 0, 0, 0);
}

QString TodoRowContent::visibleTitle(const QString& title, int contentWidth) const {
    // Same width as titleRect: the content width less both paddings, the check and the gap, e.g.
    // 200 − 8 − 14 − 8 = 170. It is kept at least 1 so a very narrow row still lays out.
    const int width = std::max(1, contentWidth - 2 * padding - checkSide - spacing);
    // Only one line is laid out; an empty layout yields an empty title.
    const QStringList lines = ElidedLabel::layoutLines(title, m_font, width, 1);
    return lines.isEmpty() ? QString() : lines.first();
}

void TodoRowContent::paintContent(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                  const QStyleOptionViewItem&) const {
    const Look look = TodoRowContent::look(doneAmount(index));
    Symbols::paint(*painter, buttonRect(rect, index), look.symbol, look.checkTint);

    const QRect area = titleRect(rect);
    const QString title = visibleTitle(index.data(Qt::DisplayRole).toString(), rect.width());
    const QFontMetricsF metrics(m_font);
    // Centres the font's height in the title area and puts the baseline one ascent below that top.
    const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter->setFont(m_font);
    painter->setPen(look.titleColor);
    painter->drawText(QPointF(area.left(), baseline), title);
    if (look.strikeColor.alpha() > 0) {
        // strikeOutPos is measured upward from the baseline, hence the subtraction.
        const double y = baseline - metrics.strikeOutPos();
        painter->setPen(QPen(look.strikeColor, std::max(1.0, metrics.lineWidth())));
        // The strike spans only the drawn title's advance, not the whole title area.
        painter->drawLine(QPointF(area.left(), y),
                          QPointF(area.left() + metrics.horizontalAdvance(title), y));
    }
}
