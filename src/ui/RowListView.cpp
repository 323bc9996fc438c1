/*
 * Sets up the panels' base list and turns its keys, double clicks and context-menu requests into
 * row commands and the rowMenuRequested signal. keyPressEvent maps a key to a RowCommand and hands
 * it to runRowCommand, which subclasses override; the base answers false, so those keys fall
 * through to QListView. rowsAboutToBeRemoved moves the current index off rows about to go, and
 * resizeEvent lays rows out again only when ScrollBarStyle::rowWidth changes.
 */
#include "ui/RowListView.h"

#include "ui/ScrollBarStyle.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <optional>

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // Tab reaches the rows; a click on one leaves the keyboard where it was
    // (in the panel's text field).
    setFocusPolicy(Qt::TabFocus);
    // The rows sit on the panel's black.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The view fills its viewport with the Base colour; a transparent Base lets the panel show
    // through.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    ScrollBarStyle::apply(this);
}

// No row has commands here, so Return, Enter, Delete and Backspace keep what QListView does with
// them.
bool RowListView::runRowCommand(const QModelIndex&, RowCommand) {
    return false;
}

void RowListView::makeCurrent(const QModelIndex& index) {
    // NoUpdate moves the current index without touching the selection.
    if (index.isValid() && selectionModel())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void RowListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // Moved before the selection model sees the removal, which would take
    // the row before.
    const QModelIndex current = currentIndex();
    // Only a current index at the top level, inside the removed span, is moved; other removals are
    // left to QListView.
    if (!parent.isValid() && current.isValid() && !current.parent().isValid() &&
        current.row() >= start && current.row() <= end && selectionModel()) {
        const int rows = model()->rowCount();
        // rows is still the count before removal. Removing 3..4 of 10 with row 4 current gives 5,
        // which becomes row 3 afterwards; removing 8..9 gives 7; removing all of 0..9 gives -1,
        // and nothing is set.
        const int next = end + 1 < rows ? end + 1 : start - 1;
        if (next >= 0)
            selectionModel()->setCurrentIndex(model()->index(next, current.column()),
                                              QItemSelectionModel::NoUpdate);
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void RowListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The double click goes through the press handling instead of QListView's own double-click
    // handling.
    mousePressEvent(event);
}

void RowListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    std::optional<RowCommand> command;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = RowCommand::primary;
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        command = RowCommand::remove;
        break;
    default:
        break;
    }
    // The command may reorder or remove the rows; nothing here runs after it.
    if (command && current.isValid() && runRowCommand(current, *command)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void RowListView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        // From the keyboard the menu opens at the centre of the current row, mapped out of
        // viewport coordinates; with no current row, at the event's own position.
        const QPoint global = current.isValid()
                                  ? viewport()->mapToGlobal(visualRect(current).center())
                                  : event->globalPos();
        Q_EMIT rowMenuRequested(current, global);
    } else {
        Q_EMIT rowMenuRequested(indexAt(event->pos()), event->globalPos());
    }
    // Accepted in every case, so the request does not go on to the parent.
    event->accept();
}

void RowListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    const int width = ScrollBarStyle::rowWidth(this);
    // m_lastWidth starts at -1, so the first resize always lays out; later resizes that leave
    // rowWidth unchanged, such as height-only ones, skip the relayout.
    if (width != m_lastWidth) {
        m_lastWidth = width;
        scheduleDelayedItemsLayout();
    }
}
