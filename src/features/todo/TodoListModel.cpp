#include "features/todo/TodoListModel.h"

#include "support/BoundedText.h"

TodoListModel::TodoListModel(std::function<void(const TodoItem&)> toggle, QObject* parent)
    : RecordListModel(parent), m_toggle(std::move(toggle)) {}

QVariant TodoListModel::data(const QModelIndex& index, int role) const {
    const TodoItem* item = recordAt(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The title goes through BoundedText::head with the shownChars limit of 1000.
        return BoundedText::head(item->title, shownChars);
    case Qt::CheckStateRole:
        return item->isCompleted ? Qt::Checked : Qt::Unchecked;
    case ListRoles::id:
        return item->id;
    default:
        return {};
    }
}

Qt::ItemFlags TodoListModel::flags(const QModelIndex& index) const {
    if (!recordAt(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

bool TodoListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const TodoItem* item = recordAt(index);
    if (!item || role != Qt::CheckStateRole || !m_toggle)
        return false;
    // An unconvertible value converts to 0, so it counts as open, and so does
    // Qt::PartiallyChecked.
    const bool done = value.toInt() == Qt::Checked;
    // Toggles only on a real change, so sending the current state again does not flip the task
    // back; it still returns true.
    if (done != item->isCompleted)
        m_toggle(*item);
    return true;
}
