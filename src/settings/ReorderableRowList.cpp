/*
 * Implements the row list. setRows takes the owner's rows, reparents them, puts them in order in
 * the layout, installs this list as their event filter, and fixes their stacking and Tab order.
 * eventFilter turns a left press, a move past the drag distance and a release into a drop, drawing
 * the indicator at the gap under the pointer. moveRow reports keyboard moves through the same
 * rowMoved signal. The drag state lives in m_pressedRow and m_dragging; endDrag clears it, and
 * setRows and moveRow call it first so a stale row index is never used.
 */
#include "settings/ReorderableRowList.h"

#include "settings/SettingsStyle.h"
#include "ui/Accessibility.h"
#include "ui/TabChain.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

ReorderableRowList::ReorderableRowList(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_indicator(new QFrame(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_indicator->setObjectName(QStringLiteral("dropIndicator"));
    m_indicator->setFrameShape(QFrame::NoFrame);
    m_indicator->setAutoFillBackground(true);
    QPalette palette = m_indicator->palette();
    palette.setColor(QPalette::Window, SettingsStyle::accentColor(this->palette()));
    m_indicator->setPalette(palette);
    m_indicator->hide();
    Accessibility::describe(this, {.role = QAccessible::List, .hasChildren = true});
}

void ReorderableRowList::prepareRow(QWidget* row) {
    // The property marks a row as prepared, so a row that moves between lists or is handed over
    // again does not get a second set of shortcuts.
    static const char* const prepared = "reorderableRow";
    if (row->property(prepared).toBool())
        return;
    row->setProperty(prepared, true);
    // The row moves within whichever list holds it at the time.
    const auto move = [row](int by) {
        if (auto* list = qobject_cast<ReorderableRowList*>(row->parentWidget()))
            list->moveRow(row, by);
    };
    for (const auto& [keys, by] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Up), -1},
                                   std::pair{QKeySequence(Qt::CTRL | Qt::Key_Down), 1}}) {
        auto* shortcut = new QShortcut(keys, row);
        // The shortcut fires while the focus is on the row or on any of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, row, [move, by = by] { move(by); });
    }
    row->setAccessibleDescription(QStringLiteral("Ctrl+Up or Ctrl+Down moves it"));
    Accessibility::describe(row, {.role = QAccessible::ListItem,
                                  .actions = {{moveUpAction, [move] { move(-1); }},
                                              {moveDownAction, [move] { move(1); }}},
                                  .hasChildren = true});
}

void ReorderableRowList::moveRow(QWidget* row, int by) {
    const int source = static_cast<int>(m_rows.indexOf(row));
    // A row that is not in this list, or a step of zero, reports nothing.
    if (source < 0 || by == 0)
        return;
    const int target = source + by;
    if (target < 0 || target >= m_rows.size())
        return;
    // A place counted before the move: below the next row means two on.
    endDrag();
    // For the row at 1, a move up gives target 0 and reports (1, 0); a move down gives target 2
    // and reports (1, 3).
    Q_EMIT rowMoved(source, by < 0 ? target : target + 1);
}

void ReorderableRowList::setRows(const QList<QWidget*>& rows) {
    endDrag();
    // A dropped row leaves the layout and stops being filtered, but it stays a child of this
    // widget until its owner deletes it or another list takes it.
    for (QWidget* row : std::as_const(m_rows)) {
        if (!rows.contains(row)) {
            m_layout->removeWidget(row);
            row->removeEventFilter(this);
        }
    }
    m_rows = rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget* row = m_rows[i];
        if (row->parentWidget() != this)
            row->setParent(this);
        prepareRow(row);
        row->installEventFilter(this);
        // A row is taken out of the layout and put back only when it is out of place.
        if (m_layout->indexOf(row) != i) {
            m_layout->removeWidget(row);
            m_layout->insertWidget(i, row);
        }
        row->show();
    }
    // Tab and a screen reader meet the rows in the order shown, a row moved
    // or made anew too: the rows stand in that order among the list's
    // children (which the tools read) and in the Tab chain, where the list is.
    for (QWidget* row : std::as_const(m_rows))
        row->raise();
    TabChain::placeAt(this, TabChain::stopsIn(m_rows));
}

int ReorderableRowList::gapAt(const QPoint& pos) const {
    int gap = 0;
    for (const QWidget* row : m_rows) {
        // This counts the rows whose middle is at or above the point. With middles at 10, 30 and
        // 50, a point at y 35 gives 2. The result is correct only while rows are stacked from the
        // top down in list order.
        if (pos.y() >= row->geometry().center().y())
            ++gap;
    }
    return gap;
}

bool ReorderableRowList::eventFilter(QObject* watched, QEvent* event) {
    // indexOf only compares pointers, so the cast is used for the lookup alone; objects that are
    // not listed rows get the default handling.
    const int row = m_rows.indexOf(static_cast<QWidget*>(watched));
    if (row < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressedRow = row;
        m_pressPos = mouse->globalPosition().toPoint();
        m_dragging = false;
        // The press is consumed on the row's own area and its labels. The controls inside a row
        // get their own events, since the filter is installed on the row only.
        mouse->accept();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_pressedRow < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragging &&
            (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_rows[m_pressedRow]->setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging)
            showIndicator(gapAt(mapFromGlobal(global)));
        mouse->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressedRow < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int source = m_pressedRow;
        const bool dropped = m_dragging;
        // The destination is read before endDrag. A press and release without a drag is a click
        // and reports nothing.
        const int destination = gapAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        endDrag();
        mouse->accept();
        // The signal comes after endDrag, so an owner that calls setRows in response finds no drag
        // under way.
        if (dropped)
            Q_EMIT rowMoved(source, destination);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReorderableRowList::showIndicator(int gap) {
    int y = 0;
    if (!m_rows.isEmpty())
        y = gap < m_rows.size() ? m_rows[gap]->geometry().top()
                                : m_rows.last()->geometry().bottom() + 1;
    m_indicator->setGeometry(0, std::max(0, y - 1), width(), 2);
    m_indicator->show();
    m_indicator->raise();
}

void ReorderableRowList::endDrag() {
    // The bounds check matters because m_rows may have changed since the press.
    if (m_pressedRow >= 0 && m_pressedRow < m_rows.size())
        m_rows[m_pressedRow]->unsetCursor();
    m_pressedRow = -1;
    m_dragging = false;
    m_indicator->hide();
}
