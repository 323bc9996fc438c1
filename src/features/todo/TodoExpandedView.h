#pragma once

#include "models/TodoItem.h"
#include "ui/ListPanel.h"

#include <QString>

class FadeTracker;
class QModelIndex;
class QPoint;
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
class TodoExpandedView final : public ListPanel {
    Q_OBJECT

public:
    static inline const QString swipeActionsKey = QStringLiteral("todoSwipeActionsEnabled");

    // Without defaults, swipes are always on.
    explicit TodoExpandedView(TodoManager* manager, UserDefaults* defaults = nullptr,
                              QWidget* parent = nullptr);

    TodoListModel* model() const { return m_model; }
    TodoRowContent* rowDelegate() const { return m_delegate; }

protected:
    void addText(const QString& text) override;

private:
    void toggleItem(const TodoItem& item);
    void syncList();
    void runAction(const QModelIndex& index, int edge);
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    TodoManager* m_manager;
    UserDefaults* m_defaults;
    FadeTracker* m_fades;
    TodoListModel* m_model;
    TodoRowContent* m_delegate;
};
