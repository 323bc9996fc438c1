/*
 * Collects the Tab stops under widgets and rewrites Qt's focus chain so that those stops follow a
 * given place. collect descends through children until it reaches a stop and does not look inside
 * it. placeAt walks backwards from the place to the nearest stop that is not being moved, then
 * links the stops one after another behind it with setTabOrder.
 */
#include "ui/TabChain.h"

#include <QSet>
#include <QWidget>

namespace TabChain {
namespace {

bool isStop(const QWidget* widget) {
    // All TabFocus bits are required: StrongFocus and WheelFocus qualify, ClickFocus alone does
    // not.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void collect(QWidget* widget, QList<QWidget*>& stops) {
    if (isStop(widget)) {
        stops.append(widget);
        // A stop's own children are not listed separately.
        return;
    }
    for (QObject* child : widget->children()) {
        auto* part = qobject_cast<QWidget*>(child);
        // Child windows have their own focus chain and are skipped.
        if (part && !part->isWindow())
            collect(part, stops);
    }
}

// Whether `widget` is one of `stops` or a part of one.
bool among(const QWidget* widget, const QSet<QWidget*>& stops) {
    // Walks up the parents and stops at the window, so ancestors outside it never count.
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (stops.contains(const_cast<QWidget*>(w)))
            return true;
    }
    return false;
}

} // namespace

QList<QWidget*> stopsIn(QWidget* widget) {
    QList<QWidget*> stops;
    if (widget)
        collect(widget, stops);
    return stops;
}

QList<QWidget*> stopsIn(const QList<QWidget*>& rows) {
    QList<QWidget*> stops;
    for (QWidget* row : rows)
        stops.append(stopsIn(row));
    return stops;
}

void placeAt(QWidget* place, const QList<QWidget*>& stops) {
    if (!place || stops.isEmpty())
        return;
    const QSet<QWidget*> moving(stops.cbegin(), stops.cend());
    QWidget* previous = nullptr;
    // The walk ends if the chain comes back round to place.
    for (QWidget* w = place->previousInFocusChain(); w && w != place;
         w = w->previousInFocusChain()) {
        // Moving stops and their parts are skipped, so no stop is ordered after itself.
        if (isStop(w) && !among(w, moving)) {
            previous = w;
            break;
        }
    }
    for (QWidget* stop : stops) {
        // If no earlier stop is found, the first stop keeps its position and the others are
        // chained after it.
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

} // namespace TabChain
