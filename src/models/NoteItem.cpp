/*
 * Converts a note to and from its stored JSON object through JsonCodec. Reading fills every field
 * before one ok() check, so a single missing or mistyped member discards the whole note.
 */
#include "models/NoteItem.h"

#include "support/JsonCodec.h"

QByteArray NoteItem::toJson() const {
    return JsonCodec::object({{"id", JsonCodec::uuid(id)},
                              {"text", JsonCodec::string(text)},
                              {"createdAt", JsonCodec::date(createdAt)}});
}

std::optional<NoteItem> NoteItem::fromJson(const QJsonValue& value) {
    JsonCodec::ObjectReader reader(value);
    NoteItem item;
    item.id = reader.uuid("id");
    item.text = reader.string("text");
    item.createdAt = reader.date("createdAt");
    if (!reader.ok())
        return std::nullopt;
    return item;
}
