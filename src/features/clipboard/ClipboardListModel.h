#pragma once

#include "models/ClipboardItem.h"
#include "ui/RecordListModel.h"

#include <QDateTime>
#include <QHash>

#include <functional>

// The clipboard entries the panel lists, as rows. Each entry's preview is
// made once, when the entry first shows, and kept while it is listed: a
// repaint or a resize never goes back to the whole text. A row's accessible
// text is what the row shows: the preview, the source application and the
// age.
class ClipboardListModel final : public RecordListModel<ClipboardItem> {
public:
    enum Role {
        sourceAppRole = ListRoles::id + 1,
        timestampRole,
        contentTypeRole,
    };
    using Clock = std::function<QDateTime()>;

    explicit ClipboardListModel(QObject* parent = nullptr);

    // The clock ages are told against.
    void setClock(Clock clock);
    QDateTime now() const;

    // Lists `items`, making previews for the new ones only.
    void show(const QList<ClipboardItem>& items);
    // How many previews have been made in all.
    int previewsMade() const { return m_previewsMade; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Clock m_clock;
    QHash<QUuid, QString> m_previews;
    int m_previewsMade = 0;
};
