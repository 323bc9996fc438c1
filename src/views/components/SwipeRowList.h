#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <functional>

class QVBoxLayout;
class SwipeRow;

// A vertically scrolling list of SwipeRows, one per identifier, without
// separators or background of its own. Rows keep their widgets (and so their
// state) for as long as their identifier stays in the list.
class SwipeRowList final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int removalMs = 150;

    using RowFactory = std::function<SwipeRow*(const QUuid& id)>;

    explicit SwipeRowList(QWidget* parent = nullptr);

    // Shows one row per id in this order (an id given twice keeps its first
    // place). Rows whose id is gone are removed,
    // collapsing over removalMs when `animateRemovals`; rows for new ids are
    // made with `make`; the others move into place.
    void sync(const QList<QUuid>& ids, const RowFactory& make, bool animateRemovals);

    // sync() for a list of records that carry an `id`: one row per record,
    // made by `make` for the records that have no row yet.
    template <typename Item, typename Make>
    void syncItems(const QList<Item>& items, const Make& make, bool animateRemovals) {
        QList<QUuid> ids;
        ids.reserve(items.size());
        for (const Item& item : items)
            ids.append(item.id);
        sync(
            ids,
            [&items, &make](const QUuid& id) -> SwipeRow* {
                for (const Item& item : items) {
                    if (item.id == id)
                        return make(item);
                }
                return nullptr;
            },
            animateRemovals);
    }

    // The row shown for id; none once its removal has begun.
    SwipeRow* row(const QUuid& id) const;
    // The ids of the rows shown, in order, without rows being removed.
    QList<QUuid> ids() const;

private:
    void remove(SwipeRow* row, bool animated);

    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    QList<QPair<QUuid, QPointer<SwipeRow>>> m_live;
};
