#pragma once

#include "models/TodoItem.h"
#include "ui/RecordListModel.h"

#include <functional>

// The tasks as list rows, in the order they were added. A row's display and
// accessible text is the task's title as the row shows it; each row is
// checkable, checked while the task is done, and setting its check state
// asks `toggle` to flip the task.
class TodoListModel final : public RecordListModel<TodoItem> {
public:
    static constexpr qsizetype shownChars = 1000;

    explicit TodoListModel(std::function<void(const TodoItem&)> toggle, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    std::function<void(const TodoItem&)> m_toggle;
};
