/*
 * Keeps the notes list in memory and mirrors it to a JSON file through a StoreWriter. The
 * constructor loads the file once. Each of the three mutators changes the list, emits itemsChanged
 * and then saves the whole list, so listeners hear of a change before the write is attempted,
 * whatever its outcome.
 */
#include "features/notes/NotesManager.h"

#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/StoreWriter.h"
#include "support/TextTrim.h"

NotesManager::NotesManager(QObject* parent)
    : NotesManager(AppFolder::filePath(fileName), {}, {}, parent) {}

NotesManager::NotesManager(const QString& storagePath, IDSource makeID, Clock now, QObject* parent)
    : QObject(parent), m_storagePath(storagePath),
      m_writer(new StoreWriter(storagePath, m_log, this)),
      m_makeID(makeID ? std::move(makeID) : IDSource([] { return QUuid::createUuid(); })),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    loadItems();
}

void NotesManager::setIsEnabled(bool enabled) {
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void NotesManager::addItem(const QString& text) {
    const QString trimmed = TextTrim::spacesAndTabs(text);
    if (trimmed.isEmpty())
        return;
    // Prepending keeps the newest note first; its id and time are taken from m_makeID and m_now at
    // the moment of adding.
    m_items.prepend(NoteItem{m_makeID(), trimmed, m_now()});
    Q_EMIT itemsChanged();
    saveItems();
}

void NotesManager::removeItem(const NoteItem& item) {
    // `item` may be an element of the list itself: hold on to its id.
    const QUuid id = item.id;
    m_items.removeIf([&](const NoteItem& note) { return note.id == id; });
    Q_EMIT itemsChanged();
    saveItems();
}

void NotesManager::clearAll() {
    m_items.clear();
    Q_EMIT itemsChanged();
    saveItems();
}

void NotesManager::loadItems() {
    m_items = m_writer->loadList<NoteItem>("note items", &NoteItem::fromJson);
}

void NotesManager::saveItems() {
    m_writer->save(JsonCodec::encodeList(m_items));
}
