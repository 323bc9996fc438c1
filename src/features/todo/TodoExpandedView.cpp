/*
 * Wires the to-do panel's swipe list to the manager. A list model holds the manager's items, a row
 * delegate draws them with a shared FadeTracker, and swipes, check buttons and the context menu
 * become manager calls. The view never edits the model directly: each change comes back through
 * itemsChanged, and syncList then replaces the model's records and updates the empty state. When
 * the model reports changed rows, the fade tracker animates each one towards its new completed
 * look while the panel is visible, and settles it at once otherwise.
 */
#include "features/todo/TodoExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/todo/TodoListModel.h"
#include "features/todo/TodoManager.h"
#include "features/todo/TodoRowContent.h"
#include "support/UserDefaults.h"
#include "ui/FadeTracker.h"
#include "ui/SwipeListView.h"

#include <QMenu>

#include <algorithm>

// m_fades is declared before m_delegate, so it exists when the delegate is built with it. The
// model's toggle callback goes through toggleItem, just like the buttons and swipes.
TodoExpandedView::TodoExpandedView(TodoManager* manager, UserDefaults* defaults, QWidget* parent)
    : ListPanel(QStringLiteral("Add a task..."), QStringLiteral("checklist"),
                QStringLiteral("No tasks yet"), parent),
      m_manager(manager), m_defaults(defaults),
      m_fades(new FadeTracker(TodoRowContent::toggleMs, this)),
      m_model(new TodoListModel([this](const TodoItem& item) { toggleItem(item); }, this)),
      m_delegate(new TodoRowContent(m_fades, this)) {
    SwipeListView* const rows = list();
    rows->setObjectName(QStringLiteral("todoList"));
    rows->setAccessibleName(QStringLiteral("Tasks"));
    // Every task is one line high.
    rows->setUniformItemSizes(true);
    rows->setItemDelegate(m_delegate);
    rows->setModel(m_model);
    // The trailing edge always offers Delete. The leading edge offers Undo for a checked task and
    // Done for any other.
    rows->setActionProvider([](const QModelIndex& index, SwipeListView::Edge edge) {
        if (edge == SwipeListView::Edge::trailing)
            return SwipeListView::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                         NotchColors::systemRed()};
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            return SwipeListView::Action{QStringLiteral("Undo"),
                                         QStringLiteral("arrow.uturn.backward"),
                                         NotchColors::systemOrange()};
        return SwipeListView::Action{QStringLiteral("Done"),
                                     QStringLiteral("checkmark.circle.fill"),
                                     NotchColors::systemGreen()};
    });
    // With no defaults the gate is always open. A missing key counts as on, and the value is read
    // each time the gate is asked.
    rows->setSwipeGate(
        [this] { return !m_defaults || m_defaults->boolForKey(swipeActionsKey, true); });

    followSaves(m_manager->storeWriter());
    connect(m_manager, &TodoManager::itemsChanged, this, &TodoExpandedView::syncList);
    // The edge is passed on as an int; runAction compares it against Edge::leading.
    connect(rows, &SwipeListView::actionTriggered, this,
            [this](const QModelIndex& index, SwipeListView::Edge edge) {
                runAction(index, static_cast<int>(edge));
            });
    connect(rows, &SwipeListView::buttonClicked, this, [this](const QModelIndex& index) {
        // recordAt gives null for an index without a record, and the click is then ignored.
        if (const TodoItem* item = m_model->recordAt(index))
            toggleItem(*item);
    });
    connect(rows, &SwipeListView::rowMenuRequested, this, &TodoExpandedView::showMenu);
    // A task whose mark changed on screen fades to its new look.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row) {
                    const TodoItem& item = m_model->record(row);
                    // The target is 1 for a completed task and 0 for an open one; the second value
                    // passed is the opposite end.
                    const double target = item.isCompleted ? 1 : 0;
                    if (isVisible())
                        m_fades->fadeTo(item.id, target, 1 - target);
                    else
                        m_fades->settle(item.id);
                }
            });
    // Each fade step repaints the list viewport; qOverload picks the update() that takes no
    // arguments.
    connect(m_fades, &FadeTracker::changed, rows->viewport(), qOverload<>(&QWidget::update));
    syncList();
}

void TodoExpandedView::addText(const QString& text) {
    // The store trims and ignores what is left empty.
    m_manager->addItem(text);
}

void TodoExpandedView::toggleItem(const TodoItem& item) {
    // The store goes by the id alone, so a copy made earlier stays good.
    m_manager->toggleItem(item);
}

void TodoExpandedView::runAction(const QModelIndex& index, int edge) {
    const TodoItem* found = m_model->recordAt(index);
    if (!found)
        return;
    // A copy is taken first, because the manager's change reaches syncList, which replaces the
    // model's records that found points into.
    const TodoItem item = *found;
    // A leading swipe toggles the task; any other edge deletes it.
    if (edge == static_cast<int>(SwipeListView::Edge::leading))
        toggleItem(item);
    else
        m_manager->removeItem(item);
}

void TodoExpandedView::syncList() {
    m_model->setRecords(m_manager->items());
    updateEmptyState();
}

void TodoExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    // rowMenu gives the panel's menu for the row; "Clear Completed" is added to it.
    QMenu* menu = rowMenu(index);
    QAction* clear = menu->addAction(QStringLiteral("Clear Completed"), this,
                                     [this] { m_manager->clearCompleted(); });
    const QList<TodoItem>& items = m_manager->items();
    // Enabled only while at least one task is completed, judged from the manager's items when the
    // menu opens.
    clear->setEnabled(std::any_of(items.cbegin(), items.cend(),
                                  [](const TodoItem& item) { return item.isCompleted; }));
    // popup shows the menu without blocking; the action runs later through the lambda.
    menu->popup(globalPosition);
}
