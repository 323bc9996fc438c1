/*
 * Converts a task to and from its stored JSON object, with isCompleted written as a JSON boolean.
 * fromJson reads all four members before a single ok() check, so any missing or mistyped member
 * rejects the task.
 */
#include "models/TodoItem.h"

#include "support/JsonCodec.h"

QByteArray TodoItem::toJson() const {
    return JsonCodec::object({{"id", JsonCodec::uuid(id)},
                              {"title", JsonCodec::string(title)},
                              {"isCompleted", JsonCodec::boolean(isCompleted)},
                              {"createdAt", JsonCodec::date(createdAt)}});
}

std::optional<TodoItem> TodoItem::fromJson(const QJsonValue& value) {
    JsonCodec::ObjectReader reader(value);
    TodoItem item;
    item.id = reader.uuid("id");
    item.title = reader.string("title");
    item.isCompleted = reader.boolean("isCompleted");
    item.createdAt = reader.date("createdAt");
    if (!reader.ok())
        return std::nullopt;
    return item;
}
