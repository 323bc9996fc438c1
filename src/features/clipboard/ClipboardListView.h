#pragma once

#include "ui/RowListView.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QUuid>

class FadeTracker;

// The scrolling list of the clipboard panel. It follows the pointer: the row
// under it is the hovered one (its highlight fades in over 0.15 s, and it
// shows its copy and delete buttons), also when the rows move under a still
// pointer. A click on a row copies it back, a click on its trash button
// deletes it. From the keyboard, Return copies the current row, Delete or
// Backspace deletes it, and the context menu key asks for its menu.
class ClipboardListView final : public RowListView {
    Q_OBJECT

public:
    explicit ClipboardListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // The entry under the pointer; null when none.
    QUuid hoveredId() const { return m_hovered; }
    // How far the row's highlight has faded in, 0 to 1.
    double highlight(const QUuid& id) const;

Q_SIGNALS:
    void copyRequested(const QModelIndex& index);
    void deleteRequested(const QModelIndex& index);
    void hoveredIdChanged(const QUuid& id);

protected:
    bool runRowCommand(const QModelIndex& index, RowCommand command) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Part { none, row, copyButton, deleteButton };
    Part partAt(const QModelIndex& index, const QPoint& position) const;
    // The hovered row follows the pointer's last position inside the list.
    void updateHover();

    FadeTracker* m_fades;
    QUuid m_hovered;
    bool m_pointerInside = false;
    QPoint m_pointer;
    QPersistentModelIndex m_pressed;
    Part m_pressedPart = Part::none;
};
