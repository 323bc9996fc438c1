/*
 * Holds the listed clipboard items as rows and caches each item's preview text by id, so relisting
 * on every refresh reuses previews already made. data serves the cached preview for display and
 * builds the accessible text from it plus the source app and the age against now().
 */
#include "features/clipboard/ClipboardListModel.h"

#include "features/clipboard/ClipboardItemRow.h"
#include "support/LocaleText.h"

#include <QSet>

ClipboardListModel::ClipboardListModel(QObject* parent) : RecordListModel(parent) {}

void ClipboardListModel::setClock(Clock clock) {
    m_clock = std::move(clock);
}

QDateTime ClipboardListModel::now() const {
    // Without a clock set, ages are told against the current UTC time.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void ClipboardListModel::show(const QList<ClipboardItem>& items) {
    // Builds a new cache from the old one: known ids carry their preview over, new ids get one
    // made and counted, and an id listed twice in items gets its preview only once.
    QHash<QUuid, QString> previews;
    previews.reserve(items.size());
    for (const ClipboardItem& item : items) {
        auto known = m_previews.constFind(item.id);
        if (known != m_previews.cend()) {
            previews.insert(item.id, *known);
        } else if (!previews.contains(item.id)) {
            previews.insert(item.id, item.preview());
            ++m_previewsMade;
        }
    }
    // Entries no longer listed drop their previews; the ones shown keep theirs.
    m_previews = previews;
    setRecords(items);
}

QVariant ClipboardListModel::data(const QModelIndex& index, int role) const {
    const ClipboardItem* item = recordAt(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_previews.value(item->id);
    case Qt::AccessibleTextRole:
        // The middle dot between app and age matches the separator the row paints.
        return QStringLiteral("%1, %2 %3 %4")
            .arg(m_previews.value(item->id), item->sourceAppName, QChar(0x00B7),
                 LocaleText::relative(item->timestamp, now()));
    case ListRoles::id:
        return item->id;
    case sourceAppRole:
        return item->sourceAppName;
    case timestampRole:
        return item->timestamp;
    case contentTypeRole:
        return static_cast<int>(item->contentType);
    default:
        return {};
    }
}
