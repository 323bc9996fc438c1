#pragma once

#include "models/TodoItem.h"

#include <QString>
#include <QWidget>

class AddFieldRow;
class EmptyState;
class FadeTracker;
class QModelIndex;
class QPoint;
class SwipeListView;
class TodoListModel;
class TodoManager;
class TodoRowContent;
class UserDefaults;

// The to-do panel: an input field with an add button over the tasks in the
// order they were added. Return or the button adds the typed task; a row's
// check button or a swipe to the right marks it done or open again, a swipe to
// the left deletes it; the list's context menu offers "Clear Completed" while
// some task is done. With no tasks an empty state takes the list's place.
// Swipes follow the "todoSwipeActionsEnabled" setting (on when absent), read
// as each swipe starts. The list draws only the rows on screen.
class TodoExpandedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int focusDelayMs = 100;
    static inline const QString swipeActionsKey = QStringLiteral("todoSwipeActionsEnabled");

    // Without defaults, swipes are always on.
    explicit TodoExpandedView(TodoManager* manager, UserDefaults* defaults = nullptr,
                              QWidget* parent = nullptr);

    SwipeListView* list() const { return m_list; }
    TodoListModel* model() const { return m_model; }
    TodoRowContent* rowDelegate() const { return m_delegate; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addItem();
    void toggleItem(const TodoItem& item);
    void syncList();
    void runAction(const QModelIndex& index, int edge);
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    TodoManager* m_manager;
    UserDefaults* m_defaults;
    AddFieldRow* m_input;
    EmptyState* m_emptyState;
    FadeTracker* m_fades;
    TodoListModel* m_model;
    TodoRowContent* m_delegate;
    SwipeListView* m_list;
};
