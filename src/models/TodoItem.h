#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// One task: its identity, its title, whether it is done and when it was made.
// Only the done mark changes after a task is made.
struct TodoItem {
    QUuid id;
    QString title;
    bool isCompleted = false;
    QDateTime createdAt;

    bool operator==(const TodoItem&) const = default;

    // {"id":..,"title":..,"isCompleted":..,"createdAt":..} in the store's form.
    QByteArray toJson() const;
    // Every member is required with its type; none when one is missing or wrong.
    static std::optional<TodoItem> fromJson(const QJsonValue& value);
};
