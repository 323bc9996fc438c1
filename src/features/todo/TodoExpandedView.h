#pragma once

#include "models/TodoItem.h"

#include <QWidget>

class AddFieldRow;
class EmptyState;
class QPoint;
class SwipeRow;
class SwipeRowList;
class TodoManager;

// The to-do panel: an input field with an add button over the tasks in the
// order they were added. Return or the button adds the typed task; a row's
// check button or a swipe to the right marks it done or open again, a swipe to
// the left deletes it; the list's context menu offers "Clear Completed" while
// some task is done. With no tasks an empty state takes the list's place.
class TodoExpandedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int focusDelayMs = 100;

    explicit TodoExpandedView(TodoManager* manager, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addItem();
    void toggleItem(const TodoItem& item);
    void deleteItem(const TodoItem& item);
    void syncList();
    SwipeRow* makeRow(const TodoItem& item);
    void setRowActions(SwipeRow* row, const TodoItem& item);
    void showContextMenu(const QPoint& position);

    TodoManager* m_manager;
    AddFieldRow* m_input;
    EmptyState* m_emptyState;
    SwipeRowList* m_list;
    bool m_animateRemovals = false;
};
