/*
 * Keeps the task list in memory and mirrors it to a file through a StoreWriter. The constructor
 * loads the list once. Each mutator edits m_items, emits itemsChanged and then saves the whole
 * list encoded by JsonCodec. The id and clock functions can be injected so that new tasks get
 * fixed identifiers and times. The settings object, when given, feeds only swipeActionsEnabled().
 */
#include "features/todo/TodoManager.h"

#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/StoreWriter.h"
#include "support/TextTrim.h"
#include "support/UserDefaults.h"

#include <algorithm>

TodoManager::TodoManager(QObject* parent)
    : TodoManager(AppFolder::filePath(fileName), {}, {}, parent) {}

// This delegates to the default constructor, so the file is already loaded when m_defaults is set;
// loading reads no settings.
TodoManager::TodoManager(UserDefaults* defaults, QObject* parent) : TodoManager(parent) {
    m_defaults = defaults;
}

// m_writer is built from m_log, which is declared first among the members and so already exists
// here.
TodoManager::TodoManager(const QString& storagePath, IDSource makeID, Clock now, QObject* parent)
    : QObject(parent), m_storagePath(storagePath),
      m_writer(new StoreWriter(storagePath, m_log, this)),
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

bool TodoManager::swipeActionsEnabled() const {
    // Without a settings object the answer is true, and a missing or non-Boolean key also gives
    // true.
    return !m_defaults || m_defaults->boolValue(swipeActionsEnabledKey).value_or(true);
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
    // Matches by id only, so a stale copy of a task still toggles the stored one.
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
    // Replaces the list wholesale with what the writer reads. It runs only inside the constructor,
    // where nobody can be connected yet, so it emits no itemsChanged.
    m_items = m_writer->loadList<TodoItem>("todo items", &TodoItem::fromJson);
}

void TodoManager::saveItems() {
    m_writer->save(JsonCodec::encodeList(m_items));
}
