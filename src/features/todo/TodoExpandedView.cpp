#include "features/todo/TodoExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/todo/TodoManager.h"
#include "features/todo/TodoRowContent.h"
#include "support/TextTrim.h"
#include "views/components/AddFieldRow.h"
#include "views/components/EmptyState.h"
#include "views/components/SwipeRow.h"
#include "views/components/SwipeRowList.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TodoExpandedView::TodoExpandedView(TodoManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager),
      m_input(new AddFieldRow(
          QStringLiteral("Add a task..."),
          [](const QString& text) { return !TextTrim::spacesAndTabs(text).isEmpty(); }, this)),
      m_emptyState(
          new EmptyState(QStringLiteral("checklist"), QStringLiteral("No tasks yet"), this)),
      m_list(new SwipeRowList(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_input);
    stack->addWidget(m_emptyState, 1);
    stack->addWidget(m_list, 1);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_input, &AddFieldRow::submitted, this, &TodoExpandedView::addItem);
    connect(m_manager, &TodoManager::itemsChanged, this, &TodoExpandedView::syncList);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TodoExpandedView::showContextMenu);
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
    m_manager->toggleItem(item);
}

void TodoExpandedView::deleteItem(const TodoItem& item) {
    m_animateRemovals = true;
    m_manager->removeItem(item);
    m_animateRemovals = false;
}

void TodoExpandedView::syncList() {
    const QList<TodoItem>& items = m_manager->items();
    m_emptyState->setVisible(items.isEmpty());
    m_list->setVisible(!items.isEmpty());
    m_list->syncItems(
        items, [this](const TodoItem& item) { return makeRow(item); }, m_animateRemovals);

    // Rows that stayed follow their task's mark.
    for (const TodoItem& item : items) {
        SwipeRow* row = m_list->row(item.id);
        auto* content = row ? qobject_cast<TodoRowContent*>(row->content()) : nullptr;
        if (!content || content->item() == item)
            continue;
        content->setItem(item);
        setRowActions(row, item);
    }
}

SwipeRow* TodoExpandedView::makeRow(const TodoItem& item) {
    // The store goes by the id alone, so a copy made now stays good.
    auto* content = new TodoRowContent(item, [this, item] { toggleItem(item); });
    auto* row = new SwipeRow(content);
    setRowActions(row, item);
    return row;
}

void TodoExpandedView::setRowActions(SwipeRow* row, const TodoItem& item) {
    if (item.isCompleted) {
        row->setLeadingAction(
            SwipeRow::Action{QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                             NotchColors::systemOrange(), [this, item] { toggleItem(item); }});
    } else {
        row->setLeadingAction(
            SwipeRow::Action{QStringLiteral("Done"), QStringLiteral("checkmark.circle.fill"),
                             NotchColors::systemGreen(), [this, item] { toggleItem(item); }});
    }
    row->setTrailingAction(SwipeRow::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                            NotchColors::systemRed(),
                                            [this, item] { deleteItem(item); }});
}

void TodoExpandedView::showContextMenu(const QPoint& position) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* clear = menu->addAction(QStringLiteral("Clear Completed"), this,
                                     [this] { m_manager->clearCompleted(); });
    const QList<TodoItem>& items = m_manager->items();
    clear->setEnabled(std::any_of(items.cbegin(), items.cend(),
                                  [](const TodoItem& item) { return item.isCompleted; }));
    menu->popup(m_list->viewport()->mapToGlobal(position));
}
