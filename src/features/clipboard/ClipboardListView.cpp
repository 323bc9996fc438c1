/*
 * Tracks which row the pointer is over and turns left clicks on a row or its buttons into copy or
 * delete requests. Hover is kept by the entry's id rather than by row, so updateHover resolves the
 * pointer's last position again whenever the mouse moves or leaves or the model's rows change, and
 * starts fades for the old and new ids. A click counts only when press and release land on the
 * same row and the same part.
 */
#include "features/clipboard/ClipboardListView.h"

#include "features/clipboard/ClipboardItemRow.h"
#include "ui/FadeTracker.h"
#include "ui/RecordListModel.h"

#include <QMouseEvent>

ClipboardListView::ClipboardListView(QWidget* parent)
    : RowListView(parent), m_fades(new FadeTracker(ClipboardItemRow::hoverAnimationMs, this)) {
    // Mouse tracking delivers moves without a pressed button, and each fade step repaints the
    // viewport.
    setMouseTracking(true);
    connect(m_fades, &FadeTracker::changed, viewport(), qOverload<>(&QWidget::update));
}

void ClipboardListView::setModel(QAbstractItemModel* model) {
    RowListView::setModel(model);
    if (!model)
        return;
    // Rows that move, come or go under a still pointer change the hovered row.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ClipboardListView::updateHover);
    connect(model, &QAbstractItemModel::rowsMoved, this, &ClipboardListView::updateHover);
    connect(model, &QAbstractItemModel::modelReset, this, &ClipboardListView::updateHover);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ClipboardListView::updateHover);
}

double ClipboardListView::highlight(const QUuid& id) const {
    // The fallback passed to the tracker is 1 for the hovered id and 0 otherwise, and a null id
    // never counts as hovered.
    return m_fades->value(id, !id.isNull() && id == m_hovered ? 1.0 : 0.0);
}

void ClipboardListView::updateHover() {
    // Outside the viewport nothing is hovered, so the id becomes null.
    const QModelIndex index = m_pointerInside ? indexAt(m_pointer) : QModelIndex();
    const QUuid id = index.isValid() ? index.data(ListRoles::id).toUuid() : QUuid();
    // An unchanged id starts no fade, repaints nothing and emits nothing.
    if (id == m_hovered)
        return;
    // The previous id and the new one each start a fade in the tracker before the hovered id is
    // replaced.
    if (!m_hovered.isNull())
        m_fades->fadeTo(m_hovered, 0, 1);
    if (!id.isNull())
        m_fades->fadeTo(id, 1, 0);
    m_hovered = id;
    viewport()->update();
    Q_EMIT hoveredIdChanged(id);
}

ClipboardListView::Part ClipboardListView::partAt(const QModelIndex& index,
                                                  const QPoint& position) const {
    // An invalid index, such as a point below the last row, hits nothing.
    if (!index.isValid())
        return Part::none;
    const QRect row = visualRect(index);
    // The buttons are there only while the row is hovered.
    if (index.data(ListRoles::id).toUuid() == m_hovered) {
        // Buttons are tested before the body because they lie inside it; a point in the gap below
        // the body is Part::none.
        if (ClipboardItemRow::copyButtonRect(row).contains(position))
            return Part::copyButton;
        if (ClipboardItemRow::deleteButtonRect(row).contains(position))
            return Part::deleteButton;
    }
    return ClipboardItemRow::bodyRect(row).contains(position) ? Part::row : Part::none;
}

bool ClipboardListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    // Enter only marks the pointer inside; Leave clears that and drops the hover at once, and the
    // event still goes on to RowListView.
    case QEvent::Enter:
        m_pointerInside = true;
        break;
    case QEvent::Leave:
        m_pointerInside = false;
        updateHover();
        break;
    default:
        break;
    }
    return RowListView::viewportEvent(event);
}

void ClipboardListView::mouseMoveEvent(QMouseEvent* event) {
    m_pointerInside = true;
    // Moves are consumed here and not passed on to the base view.
    m_pointer = event->position().toPoint();
    updateHover();
    event->accept();
}

void ClipboardListView::mousePressEvent(QMouseEvent* event) {
    m_pointerInside = true;
    m_pointer = event->position().toPoint();
    updateHover();
    // The hover is brought up to date for any button, but only a left press is recorded; other
    // presses are ignored so they can propagate.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(m_pointer);
    m_pressed = index;
    m_pressedPart = partAt(index, m_pointer);
    // The pressed row also becomes the current row.
    makeCurrent(index);
    event->accept();
}

void ClipboardListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // The press state is taken and cleared before any check, so a click that fails leaves nothing
    // stale for the next release.
    const QPersistentModelIndex pressed = m_pressed;
    const Part part = m_pressedPart;
    m_pressed = QPersistentModelIndex();
    m_pressedPart = Part::none;
    event->accept();
    // Pressing the trash button and releasing over the copy button gives two different parts, so
    // nothing is emitted.
    if (!pressed.isValid() || part == Part::none || indexAt(at) != pressed ||
        partAt(pressed, at) != part)
        return;
    // The copy or delete reorders the list; nothing here runs after it.
    if (part == Part::deleteButton)
        Q_EMIT deleteRequested(pressed);
    else
        Q_EMIT copyRequested(pressed);
}

bool ClipboardListView::runRowCommand(const QModelIndex& index, RowCommand command) {
    // Keyboard commands reach the same signals as clicks: remove deletes, any other command
    // copies, and returning true reports the command as handled.
    if (command == RowCommand::remove)
        Q_EMIT deleteRequested(index);
    else
        Q_EMIT copyRequested(index);
    return true;
}
