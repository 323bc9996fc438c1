#include "features/notes/NotesManager.h"

#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/TextTrim.h"

namespace {

const char* const kUnreadableFile = "The file couldn't be opened.";
const char* const kUnreadableData =
    "The data couldn't be read because it isn't in the correct format.";
const char* const kUnwritableFile = "The file couldn't be saved.";

} // namespace

NotesManager::NotesManager(QObject* parent)
    : NotesManager(AppFolder::filePath(fileName), {}, {}, parent) {}

NotesManager::NotesManager(const QString& storagePath, IDSource makeID, Clock now, QObject* parent)
    : QObject(parent), m_storagePath(storagePath),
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
    const JsonCodec::FileRead file = JsonCodec::readFile(m_storagePath);
    if (file.status == JsonCodec::ReadStatus::Missing)
        return;
    std::optional<QList<NoteItem>> decoded;
    if (file.status == JsonCodec::ReadStatus::Read)
        decoded = JsonCodec::decodeArray<NoteItem>(file.bytes, &NoteItem::fromJson);
    if (!decoded) {
        m_log.error("Failed to load note items: %s",
                    file.status == JsonCodec::ReadStatus::Read ? kUnreadableData : kUnreadableFile);
        // Keep what the user had: the next save must not replace it.
        JsonCodec::moveAside(m_storagePath, m_log);
        return;
    }
    m_items = std::move(*decoded);
}

void NotesManager::saveItems() {
    const QByteArray bytes =
        JsonCodec::array(m_items, [](const NoteItem& item) { return item.toJson(); });
    if (!JsonCodec::writeFile(m_storagePath, bytes, m_log))
        m_log.error("Failed to save note items: %s", kUnwritableFile);
}
