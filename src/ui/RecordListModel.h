#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// Roles every list of records answers besides the standard ones.
namespace ListRoles {
inline constexpr int id = Qt::UserRole + 1; // the record's QUuid
} // namespace ListRoles

// A flat list model over records that carry a QUuid `id`: one row per id, at
// the id's first place. setRecords() takes a new list and announces to the
// views only what changed (rows removed, rows inserted, one row moved, rows
// whose record changed), so a view keeps its scroll position, its current row
// and its per-row state across the usual edits. The records are kept as the
// caller's list when it has no repeated id, so a long list costs no copy.
template <typename Record> class RecordListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_records.size());
    }

    const QList<Record>& records() const { return m_records; }
    const Record& record(int row) const { return m_records.at(row); }
    const Record* recordAt(const QModelIndex& index) const {
        if (!index.isValid() || index.model() != this || index.row() >= m_records.size())
            return nullptr;
        return &m_records.at(index.row());
    }
    // The row of the record with this id; -1 when none.
    int rowOf(const QUuid& id) const {
        if (m_rowsDirty) {
            m_rows.clear();
            m_rows.reserve(m_records.size());
            for (qsizetype row = 0; row < m_records.size(); ++row)
                m_rows.insert(m_records.at(row).id, static_cast<int>(row));
            m_rowsDirty = false;
        }
        return m_rows.value(id, -1);
    }
    QModelIndex indexOf(const QUuid& id) const {
        const int row = rowOf(id);
        return row < 0 ? QModelIndex() : index(row);
    }

    void setRecords(const QList<Record>& incoming) {
        const QList<Record> next = unique(incoming);
        m_rowsDirty = true;
        if (m_records.isEmpty() || next.isEmpty()) {
            if (m_records.isEmpty() && next.isEmpty())
                return;
            reset(next);
            return;
        }

        QSet<QUuid> nextIds;
        nextIds.reserve(next.size());
        for (const Record& record : next)
            nextIds.insert(record.id);
        QSet<QUuid> oldIds;
        oldIds.reserve(m_records.size());
        for (const Record& record : std::as_const(m_records))
            oldIds.insert(record.id);

        // Many scattered edits at once (clearing half a long list) are cheaper
        // to show afresh than to announce run by run.
        const auto runs = [](const auto& list, const QSet<QUuid>& present) {
            int count = 0;
            bool inRun = false;
            for (const Record& record : list) {
                const bool listed = !present.contains(record.id);
                count += listed && !inRun;
                inRun = listed;
            }
            return count;
        };
        if (runs(m_records, nextIds) + runs(next, oldIds) > maxAnnouncedRuns) {
            reset(next);
            return;
        }

        // Rows whose id is gone, removed in runs from the bottom up.
        for (qsizetype row = m_records.size() - 1; row >= 0;) {
            if (nextIds.contains(m_records.at(row).id)) {
                --row;
                continue;
            }
            qsizetype first = row;
            while (first > 0 && !nextIds.contains(m_records.at(first - 1).id))
                --first;
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(row));
            m_records.remove(first, row - first + 1);
            endRemoveRows();
            row = first - 1;
        }

        // The kept rows must stand in the new order, give or take one move.
        QList<QUuid> kept;
        kept.reserve(next.size());
        for (const Record& record : next) {
            if (oldIds.contains(record.id))
                kept.append(record.id);
        }
        if (!sameOrder(kept) && !moveOne(kept)) {
            reset(next);
            return;
        }

        // New ids, inserted in runs from the top down.
        for (qsizetype row = 0; row < next.size();) {
            if (oldIds.contains(next.at(row).id)) {
                ++row;
                continue;
            }
            qsizetype last = row;
            while (last + 1 < next.size() && !oldIds.contains(next.at(last + 1).id))
                ++last;
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(last));
            m_records.insert(row, last - row + 1, next.at(row));
            for (qsizetype i = row + 1; i <= last; ++i)
                m_records[i] = next.at(i);
            endInsertRows();
            row = last + 1;
        }

        // Same ids in the same order now: announce the records that changed.
        QList<QPair<int, int>> changed;
        for (qsizetype row = 0; row < next.size();) {
            if (m_records.at(row) == next.at(row)) {
                ++row;
                continue;
            }
            qsizetype last = row;
            while (last + 1 < next.size() && !(m_records.at(last + 1) == next.at(last + 1)))
                ++last;
            changed.append({static_cast<int>(row), static_cast<int>(last)});
            row = last + 1;
        }
        // Share the caller's list rather than keep a copy of the same records.
        m_records = next;
        for (const auto& [first, last] : std::as_const(changed))
            Q_EMIT dataChanged(index(first), index(last));
    }

private:
    static constexpr int maxAnnouncedRuns = 64;

    void reset(const QList<Record>& next) {
        beginResetModel();
        m_records = next;
        m_rowsDirty = true;
        endResetModel();
    }

    static QList<Record> unique(const QList<Record>& records) {
        QSet<QUuid> seen;
        seen.reserve(records.size());
        qsizetype firstRepeat = -1;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (seen.contains(records.at(i).id)) {
                firstRepeat = i;
                break;
            }
            seen.insert(records.at(i).id);
        }
        if (firstRepeat < 0)
            return records;
        QList<Record> out = records.first(firstRepeat);
        for (qsizetype i = firstRepeat; i < records.size(); ++i) {
            if (!seen.contains(records.at(i).id)) {
                seen.insert(records.at(i).id);
                out.append(records.at(i));
            }
        }
        return out;
    }

    bool sameOrder(const QList<QUuid>& ids) const {
        if (ids.size() != m_records.size())
            return false;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (ids.at(i) != m_records.at(i).id)
                return false;
        }
        return true;
    }

    // When `ids` is the current order with one row taken elsewhere, moves it.
    bool moveOne(const QList<QUuid>& ids) {
        const qsizetype count = m_records.size();
        if (ids.size() != count)
            return false;
        qsizetype first = 0;
        while (first < count && ids.at(first) == m_records.at(first).id)
            ++first;
        qsizetype last = count - 1;
        while (last > first && ids.at(last) == m_records.at(last).id)
            --last;
        if (first >= last)
            return false;
        // Either the row at `last` went up to `first`, or the row at `first` went down to `last`.
        const auto matches = [&](qsizetype from, qsizetype to) {
            QList<QUuid> moved;
            moved.reserve(last - first + 1);
            for (qsizetype i = first; i <= last; ++i)
                moved.append(m_records.at(i).id);
            moved.move(from - first, to - first);
            for (qsizetype i = first; i <= last; ++i) {
                if (moved.at(i - first) != ids.at(i))
                    return false;
            }
            return true;
        };
        qsizetype from = -1;
        qsizetype to = -1;
        if (matches(last, first)) {
            from = last;
            to = first;
        } else if (matches(first, last)) {
            from = first;
            to = last;
        } else {
            return false;
        }
        // Qt names the destination as the row before which the moved row lands.
        const int destination = static_cast<int>(to > from ? to + 1 : to);
        if (!beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, destination))
            return false;
        m_records.move(from, to);
        endMoveRows();
        m_rowsDirty = true;
        return true;
    }

    QList<Record> m_records;
    mutable QHash<QUuid, int> m_rows;
    mutable bool m_rowsDirty = true;
};
