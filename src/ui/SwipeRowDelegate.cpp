/*
 * Paints the rows of a SwipeListView. Each row gets a translucent white background shifted by the
 * view's offset for that index, content drawn by a subclass into the inset rect, the action
 * revealed in the uncovered strip, and a focus ring. sizeHint asks the subclass for the content
 * height at the row width less the side insets. Pointer and key events are left to the view.
 * Tooltips are answered only over the subclass's button, which is located in the content rect of
 * the row at rest.
 */
#include "ui/SwipeRowDelegate.h"

#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/KeyboardFocus.h"
#include "ui/ScrollBarStyle.h"
#include "ui/SwipeListView.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace {

// A revealed action: its colour with the symbol over the label, in white; in
// a short row the symbol beside the label, or the symbol alone.
void paintAction(QPainter* painter, const QRect& area, const SwipeListView::Action& action,
                 const QFont& baseFont) {
    // The tint fills the whole strip first, so a sliver narrower than 24 pixels still shows the
    // action's colour, just without symbol or label.
    painter->fillRect(area, action.tint);
    if (area.width() < 24)
        return;
    QFont font = baseFont;
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    painter->setFont(font);
    painter->setPen(Qt::white);
    const QFontMetricsF metrics(font);
    const double symbolSide = 12;
    const double gap = 3;
    const double width = area.width();
    const double height = area.height();
    // The label is elided to the strip width less 8, leaving 4 on each side; a 72-wide strip gives
    // the text 64.
    const QString label = metrics.elidedText(action.label, Qt::ElideRight, width - 8);
    const QPointF origin = area.topLeft();
    // Stacking needs room for the symbol, the gap, one text line and 4 spare. With a 12-high line
    // that is 12+3+12+4 = 31, so a 31-high strip stacks and a 30-high one falls to the
    // side-by-side layout.
    if (height >= symbolSide + gap + metrics.height() + 4) {
        // Centres the stacked block vertically: height 44 with a 27-high block gives top (44-27)/2
        // = 8.5.
        const double top = (height - (symbolSide + gap + metrics.height())) / 2;
        Symbols::paint(
            *painter,
            QRectF(origin.x() + (width - symbolSide) / 2, origin.y() + top, symbolSide, symbolSide),
            action.symbol, Qt::white);
        painter->drawText(
            QRectF(origin.x(), origin.y() + top + symbolSide + gap, width, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, label);
        return;
    }
    const double labelWidth = metrics.horizontalAdvance(label);
    // Example: width 72 and a 40-wide label give 12+3+40 = 55 ≤ 64, so the label is drawn; a
    // 55-wide label gives 70 > 64 and only the symbol is drawn.
    const bool withLabel = symbolSide + gap + labelWidth <= width - 8;
    const double total = withLabel ? symbolSide + gap + labelWidth : symbolSide;
    // Centres whichever group was chosen horizontally in the strip.
    const double left = origin.x() + (width - total) / 2;
    Symbols::paint(*painter,
                   QRectF(left, origin.y() + (height - symbolSide) / 2, symbolSide, symbolSide),
                   action.symbol, Qt::white);
    if (withLabel)
        painter->drawText(QRectF(left + symbolSide + gap, origin.y(), labelWidth + 1, height),
                          Qt::AlignLeft | Qt::AlignVCenter, label);
}

} // namespace

QRect SwipeRowDelegate::contentRect(const QRect& rowRect) {
    // Example: a row at (0,0) 300×40 gives content at (4,2) 292×36.
    return rowRect.adjusted(sideInset, topInset, -sideInset, -topInset);
}

QRect SwipeRowDelegate::buttonRect(const QRect&, const QModelIndex&) const {
    // No button by default; helpEvent then finds an empty tip and shows nothing.
    return {};
}

QString SwipeRowDelegate::buttonToolTip(const QModelIndex&) const {
    return {};
}

int SwipeRowDelegate::rowWidth(const QStyleOptionViewItem& option) {
    // Inside an item view the width comes from ScrollBarStyle for that view; otherwise it is the
    // option's own rect width.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return ScrollBarStyle::rowWidth(view);
    return option.rect.width();
}

QSize SwipeRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The max keeps the width passed to contentHeight at 0 or more for rows narrower than the two
    // side insets (8).
    const int width = std::max(0, rowWidth(option) - 2 * sideInset);
    // Example: a 300-wide row gives contentHeight(292, index), plus 4 for the top and bottom
    // insets.
    return {rowWidth(option), contentHeight(width, index) + 2 * topInset};
}

void SwipeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto* view = qobject_cast<const SwipeListView*>(option.widget);
    // The offset is rounded to whole pixels; without a SwipeListView the row is drawn at rest.
    const int shift = SafeNumber::roundToInt(view ? view->offset(index) : 0.0, 0);
    painter->save();
    // The clip keeps slid content and the action strip inside this row's rect, so neighbours are
    // not painted over; restore() below undoes it.
    painter->setClipRect(option.rect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    // Background, content and focus ring all use this shifted rect, so they move together.
    const QRect row = option.rect.translated(shift, 0);
    QColor fill(Qt::white);
    fill.setAlphaF(backgroundOpacity);
    painter->fillRect(row, fill);
    paintContent(painter, contentRect(row), index, option);

    if (view && shift != 0) {
        // A positive shift uncovers the left side, which holds the leading action; a negative
        // shift uncovers the right side, which holds the trailing one.
        const auto edge = shift > 0 ? SwipeListView::Edge::leading : SwipeListView::Edge::trailing;
        if (const auto action = view->action(index, edge)) {
            // The strip is exactly the uncovered part. With shift 30 it is the first 30 pixels.
            // With shift −30 it starts at right()+1−30; QRect::right() is left+width−1, so this
            // gives the last 30 pixels.
            const QRect area = shift > 0 ? QRect(option.rect.left(), option.rect.top(), shift,
                                                 option.rect.height())
                                         : QRect(option.rect.right() + 1 + shift, option.rect.top(),
                                                 -shift, option.rect.height());
            paintAction(painter, area, *action, option.font);
        }
    }

    // The row the keyboard is on, while the list has the keyboard.
    if (option.state & QStyle::State_HasFocus) {
        // Inset by one pixel so the ring stays inside the clip rect.
        KeyboardFocus::paintRing(*painter, QRectF(row).adjusted(1, 1, -1, -1), 4,
                                 KeyboardFocus::ringColor(option.widget));
    }
    painter->restore();
}

bool SwipeRowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                                   const QModelIndex&) {
    // The list handles the pointer and keys itself.
    return false;
}

bool SwipeRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Every tooltip event is consumed here: shown over the button, hidden elsewhere. The base
    // delegate therefore never shows the model's tooltip role for these rows.
    if (event && event->type() == QEvent::ToolTip) {
        const QString tip = buttonToolTip(index);
        // The button rect is computed from option.rect at rest, not from the slid row.
        if (!tip.isEmpty() && buttonRect(contentRect(option.rect), index).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    // Help events other than tooltips go to the default delegate handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
