#include "features/todo/TodoExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/todo/TodoListModel.h"
#include "features/todo/TodoManager.h"
#include "features/todo/TodoRowContent.h"
#include "support/TextTrim.h"
#include "support/UserDefaults.h"
#include "ui/FadeTracker.h"
#include "ui/SwipeListView.h"
#include "views/components/AddFieldRow.h"
#include "views/components/EmptyState.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TodoExpandedView::TodoExpandedView(TodoManager* manager, UserDefaults* defaults, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_defaults(defaults),
      m_input(new AddFieldRow(
          QStringLiteral("Add a task..."),
          [](const QString& text) { return !TextTrim::spacesAndTabs(text).isEmpty(); }, this)),
      m_emptyState(
          new EmptyState(QStringLiteral("checklist"), QStringLiteral("No tasks yet"), this)),
      m_fades(new FadeTracker(TodoRowContent::toggleMs, this)),
      m_model(new TodoListModel([this](const TodoItem& item) { toggleItem(item); }, this)),
      m_delegate(new TodoRowContent(m_fades, this)), m_list(new SwipeListView(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_input);
    stack->addWidget(m_emptyState, 1);
    stack->addWidget(m_list, 1);

    m_list->setObjectName(QStringLiteral("todoList"));
    m_list->setAccessibleName(QStringLiteral("Tasks"));
    // Every task is one line high.
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    m_list->setActionProvider([](const QModelIndex& index, SwipeListView::Edge edge) {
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
    m_list->setSwipeGate(
        [this] { return !m_defaults || m_defaults->boolForKey(swipeActionsKey, true); });

    connect(m_input, &AddFieldRow::submitted, this, &TodoExpandedView::addItem);
    connect(m_manager, &TodoManager::itemsChanged, this, &TodoExpandedView::syncList);
    connect(m_list, &SwipeListView::actionTriggered, this,
            [this](const QModelIndex& index, SwipeListView::Edge edge) {
                runAction(index, static_cast<int>(edge));
            });
    connect(m_list, &SwipeListView::buttonClicked, this, [this](const QModelIndex& index) {
        if (const TodoItem* item = m_model->recordAt(index))
            toggleItem(*item);
    });
    connect(m_list, &SwipeListView::rowMenuRequested, this, &TodoExpandedView::showMenu);
    // A task whose mark changed on screen fades to its new look.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row) {
                    const TodoItem& item = m_model->record(row);
                    const double target = item.isCompleted ? 1 : 0;
                    if (isVisible())
                        m_fades->fadeTo(item.id, target, 1 - target);
                    else
                        m_fades->settle(item.id);
                }
            });
    connect(m_fades, &FadeTracker::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    syncList();
}

void TodoExpandedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTimer::singleShot(focusDelayMs, m_input->field(),
                       [field = m_input->field()] { field->setFocus(Qt::OtherFocusReason); });
}

void TodoExpandedView::addItem() {
    // The store trims and ignores what is left empty.
    m_manager->addItem(m_input->field()->text());
    m_input->field()->clear();
    m_input->field()->setFocus(Qt::OtherFocusReason);
}

void TodoExpandedView::toggleItem(const TodoItem& item) {
    // The store goes by the id alone, so a copy made earlier stays good.
    m_manager->toggleItem(item);
}

void TodoExpandedView::runAction(const QModelIndex& index, int edge) {
    const TodoItem* found = m_model->recordAt(index);
    if (!found)
        return;
    const TodoItem item = *found;
    if (edge == static_cast<int>(SwipeListView::Edge::leading))
        toggleItem(item);
    else
        m_manager->removeItem(item);
}

void TodoExpandedView::syncList() {
    m_model->setRecords(m_manager->items());
    const bool empty = m_model->rowCount() == 0;
    m_emptyState->setVisible(empty);
    m_list->setVisible(!empty);
}

void TodoExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The row's own actions, for the keyboard and screen readers as much as the pointer.
    if (index.isValid()) {
        const QPersistentModelIndex row(index);
        for (const auto edge : {SwipeListView::Edge::leading, SwipeListView::Edge::trailing}) {
            if (const auto action = m_list->action(row, edge))
                menu->addAction(action->label, this, [this, row, edge] {
                    if (row.isValid())
                        m_list->triggerAction(row, edge);
                });
        }
        menu->addSeparator();
    }
    QAction* clear = menu->addAction(QStringLiteral("Clear Completed"), this,
                                     [this] { m_manager->clearCompleted(); });
    const QList<TodoItem>& items = m_manager->items();
    clear->setEnabled(std::any_of(items.cbegin(), items.cend(),
                                  [](const TodoItem& item) { return item.isCompleted; }));
    menu->popup(globalPosition);
}
