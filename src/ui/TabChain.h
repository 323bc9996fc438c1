#pragma once

#include <QList>

class QWidget;

// Where controls stand in the Tab chain, so that Tab follows what is shown.
// Qt puts a widget at the end of its window's chain when it joins the window,
// wherever it is shown, and leaves it there when it moves on screen: rows
// made after the page around them, or moved within it, would be reached out
// of their order.
namespace TabChain {

// The Tab stops of `widget`, itself included, depth first in the order of
// the children; the stops inside a stop (its parts) go with it.
QList<QWidget*> stopsIn(QWidget* widget);

// The Tab stops of `rows`, row after row.
QList<QWidget*> stopsIn(const QList<QWidget*>& rows);

// Puts `stops` one after the other in the Tab chain where `place` stands:
// right after the last Tab stop before `place` that is not one of them. Give
// `place` a widget made where the stops are shown (the container they are
// shown in, made with the page), so that Tab reaches them between the
// controls shown before and after them.
void placeAt(QWidget* place, const QList<QWidget*>& stops);

} // namespace TabChain
