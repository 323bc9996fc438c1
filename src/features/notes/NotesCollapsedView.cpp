/*
 * Shows the notes symbol and the note count in one row, and keeps the count and the widget's
 * accessible name in step with the manager: the constructor connects itemsChanged to refresh() and
 * calls refresh() once, so the first state shows without waiting for a change.
 */
#include "features/notes/NotesCollapsedView.h"

#include "features/notes/NotesManager.h"
#include "ui/Accessibility.h"
#include "ui/IndicatorRow.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int kSymbolSize = 10;
constexpr double kSymbolOpacity = 0.7;
} // namespace

NotesCollapsedView::NotesCollapsedView(NotesManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager),
      m_count(Labels::figures(QStringLiteral("count"), 10, this)) {
    auto* row = indicatorRow(this, 3);

    auto* symbol = Labels::symbol(QStringLiteral("symbol"), QStringLiteral("note.text"),
                                  kSymbolSize, kSymbolOpacity, this);
    symbol->setFixedSize(kSymbolSize, kSymbolSize);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    connect(m_manager, &NotesManager::itemsChanged, this, &NotesCollapsedView::refresh);
    refresh();
}

void NotesCollapsedView::refresh() {
    const qsizetype count = m_manager->items().size();
    m_count->setText(QString::number(count));
    // At zero the number is hidden, so only the symbol shows, and the accessible name says just
    // "Notes".
    m_count->setVisible(count > 0);
    // Three items give "Notes: 3 notes"; one item gets the singular "Notes: 1 note".
    Accessibility::setName(this, count == 0   ? QStringLiteral("Notes")
                                 : count == 1 ? QStringLiteral("Notes: 1 note")
                                              : QStringLiteral("Notes: %1 notes").arg(count));
}
