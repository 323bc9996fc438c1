/*
 * A scroll area that stacks SwipeRows keyed by QUuid. sync reconciles the shown rows with a list
 * of ids: it drops rows whose ids are gone, builds missing rows with the factory, and orders rows
 * to match the list. m_live holds the live id-to-row pairs through QPointer, so destroyed rows
 * read as null. Removed rows either go at once or collapse to zero height before deletion.
 */
#include "views/components/SwipeRowList.h"

#include "views/components/SwipeRow.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

SwipeRowList::SwipeRowList(QWidget* parent)
    : QScrollArea(parent), m_rowsHost(new QWidget), m_rows(new QVBoxLayout(m_rowsHost)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The trailing stretch keeps the rows at the top; rows are always inserted before it.
    m_rows->addStretch(1);
    setWidget(m_rowsHost);
    // setWidget() turns the background on; the rows sit on the panel's black.
    m_rowsHost->setAutoFillBackground(false);
}

void SwipeRowList::sync(const QList<QUuid>& ids, const RowFactory& make, bool animateRemovals) {
    // Walks backwards so removeAt does not shift entries not yet visited. Entries whose row was
    // already destroyed are dropped too.
    for (qsizetype i = m_live.size() - 1; i >= 0; --i) {
        if (!ids.contains(m_live[i].first) || !m_live[i].second) {
            SwipeRow* gone = m_live[i].second;
            m_live.removeAt(i);
            if (gone)
                remove(gone, animateRemovals);
        }
    }

    QList<QPair<QUuid, QPointer<SwipeRow>>> ordered;
    ordered.reserve(ids.size());
    SwipeRow* previous = nullptr;
    for (const QUuid& id : ids) {
        // One row per id, at the id's first place.
        if (std::any_of(ordered.cbegin(), ordered.cend(),
                        [&](const auto& entry) { return entry.first == id; }))
            continue;
        SwipeRow* current = row(id);
        if (!current) {
            current = make(id);
            // An id the factory returns null for is skipped and not recorded, so the next sync
            // asks for it again.
            if (!current)
                continue;
        }
        // Right after the row before it; rows being removed stay where they were.
        const int wanted = previous ? m_rows->indexOf(previous) + 1 : 0;
        if (m_rows->indexOf(current) != wanted) {
            m_rows->removeWidget(current);
            // The index is recomputed because removing current can shift previous's index.
            m_rows->insertWidget(previous ? m_rows->indexOf(previous) + 1 : 0, current);
        }
        current->show();
        ordered.append({id, current});
        previous = current;
    }
    m_live = std::move(ordered);
}

void SwipeRowList::remove(SwipeRow* row, bool animated) {
    if (!animated) {
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
        return;
    }
    // A collapsing row ignores the mouse, so it cannot be swiped or clicked while it shrinks.
    row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The animation is a child of the row and is destroyed with it.
    auto* collapse = new QVariantAnimation(row);
    collapse->setDuration(removalMs);
    collapse->setEasingCurve(QEasingCurve::InOutQuad);
    collapse->setStartValue(row->height());
    collapse->setEndValue(0);
    connect(collapse, &QVariantAnimation::valueChanged, row,
            [row](const QVariant& value) { row->setMaximumHeight(value.toInt()); });
    // When the collapse finishes, the row leaves the layout, is hidden and is deleted later, as in
    // the immediate path.
    connect(collapse, &QVariantAnimation::finished, row, [this, row] {
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    });
    collapse->start();
}

SwipeRow* SwipeRowList::row(const QUuid& id) const {
    for (const auto& entry : m_live) {
        // The pointer may be null if the row was destroyed elsewhere.
        if (entry.first == id)
            return entry.second;
    }
    return nullptr;
}

QList<QUuid> SwipeRowList::ids() const {
    QList<QUuid> out;
    for (const auto& entry : m_live) {
        // Ids whose rows were destroyed are left out.
        if (entry.second)
            out.append(entry.first);
    }
    return out;
}
