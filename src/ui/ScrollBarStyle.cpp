/*
 * Gives scroll bars the panels' thin style sheet and tells lists the width their rows get beside a
 * vertical bar of that thickness.
 */
#include "ui/ScrollBarStyle.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Set on the bars themselves, so the rules do not reach into the area's content.
const QString kStyleSheet = QStringLiteral(
    "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; border: none; }"
    "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; border: none; }"
    "QScrollBar::handle { background: rgba(255, 255, 255, 80); border-radius: 3px; }"
    "QScrollBar::handle:vertical { min-height: 20px; }"
    "QScrollBar::handle:horizontal { min-width: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
    " background: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");

} // namespace

void ScrollBarStyle::apply(QScrollBar* bar) {
    // A null bar is ignored; an equal sheet is not set again, so repeated calls do not restyle the
    // bar.
    if (bar && bar->styleSheet() != kStyleSheet)
        bar->setStyleSheet(kStyleSheet);
}

void ScrollBarStyle::apply(QAbstractScrollArea* area) {
    if (!area)
        return;
    apply(area->verticalScrollBar());
    apply(area->horizontalScrollBar());
}

int ScrollBarStyle::rowWidth(const QAbstractItemView* view) {
    if (!view)
        return 0;
    // thickness matches the 6px bar width in the sheet. A contents width of 300 gives 294; one
    // narrower than 6 gives 0.
    return std::max(0, view->contentsRect().width() - thickness);
}
