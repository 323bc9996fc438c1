#include "features/todo/TodoManager.h"

#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/TextTrim.h"

#include <algorithm>

namespace {

const char* const kUnreadableFile = "The file couldn't be opened.";
const char* const kUnreadableData =
    "The data couldn't be read because it isn't in the correct format.";
const char* const kUnwritableFile = "The file couldn't be saved.";

} // namespace

TodoManager::TodoManager(QObject* parent)
    : TodoManager(AppFolder::filePath(fileName), {}, {}, parent) {}

TodoManager::TodoManager(const QString& storagePath, IDSource makeID, Clock now, QObject* parent)
    : QObject(parent), m_storagePath(storagePath),
      m_makeID(makeID ? std::move(makeID) : IDSource([] { return QUuid::createUuid(); })),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    loadItems();
}

void TodoManager::setIsEnabled(bool enabled) {
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void TodoManager::addItem(const QString& title) {
    const QString trimmed = TextTrim::spacesAndTabs(title);
    if (trimmed.isEmpty())
        return;
    m_items.append(TodoItem{m_makeID(), trimmed, false, m_now()});
    Q_EMIT itemsChanged();
    saveItems();
}

void TodoManager::toggleItem(const TodoItem& item) {
    const QUuid id = item.id;
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const TodoItem& task) { return task.id == id; });
    if (it == m_items.end())
        return;
    it->isCompleted = !it->isCompleted;
    Q_EMIT itemsChanged();
    saveItems();
}

void TodoManager::removeItem(const TodoItem& item) {
    // `item` may be an element of the list itself: hold on to its id.
    const QUuid id = item.id;
    m_items.removeIf([&](const TodoItem& task) { return task.id == id; });
    Q_EMIT itemsChanged();
    saveItems();
}

void TodoManager::clearCompleted() {
    m_items.removeIf([](const TodoItem& task) { return task.isCompleted; });
    Q_EMIT itemsChanged();
    saveItems();
}

void TodoManager::loadItems() {
    const JsonCodec::FileRead file = JsonCodec::readFile(m_storagePath);
    if (file.status == JsonCodec::ReadStatus::Missing)
        return;
    std::optional<QList<TodoItem>> decoded;
    if (file.status == JsonCodec::ReadStatus::Read)
        decoded = JsonCodec::decodeArray<TodoItem>(file.bytes, &TodoItem::fromJson);
    if (!decoded) {
        m_log.error("Failed to load todo items: %s",
                    file.status == JsonCodec::ReadStatus::Read ? kUnreadableData : kUnreadableFile);
        // Keep what the user had: the next save must not replace it.
        JsonCodec::moveAside(m_storagePath, m_log);
        return;
    }
    m_items = std::move(*decoded);
}

void TodoManager::saveItems() {
    const QByteArray bytes =
        JsonCodec::array(m_items, [](const TodoItem& item) { return item.toJson(); });
    if (!JsonCodec::writeFile(m_storagePath, bytes, m_log))
        m_log.error("Failed to save todo items: %s", kUnwritableFile);
}
