/*
 * Lists the manager's stock tickers in an editable panel. The field adds a symbol, a trailing
 * swipe deletes a row, and the row menu also offers a quote refresh. Two manager signals feed the
 * model: tickersChanged resets its records, and quotesChanged its quotes and not-found symbols.
 * Each is followed by a check of the frame timer, which repaints the list viewport only while the
 * panel is visible and some row still has no quote.
 */
#include "features/stockticker/StockTickerExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/stockticker/StockTickerListModel.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/stockticker/StockTickerRowContent.h"
#include "ui/ActivityIndicator.h"
#include "ui/AddFieldRow.h"
#include "ui/ShownWatch.h"
#include "ui/SwipeListView.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

StockTickerExpandedView::StockTickerExpandedView(StockTickerManager* manager, QWidget* parent)
    : ListPanel(QStringLiteral("Add symbol (e.g. AAPL)..."),
                QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("No stocks added"),
                parent),
      m_manager(manager), m_model(new StockTickerListModel(this)),
      m_delegate(new StockTickerRowContent(this)), m_frames(new QTimer(this)) {
    setObjectName(QStringLiteral("stockTickerExpandedView"));
    SwipeListView* const rows = list();
    input()->field()->setAccessibleName(QStringLiteral("Stock symbol"));

    rows->setObjectName(QStringLiteral("stockList"));
    rows->setAccessibleName(QStringLiteral("Stocks"));
    rows->setItemDelegate(m_delegate);
    rows->setModel(m_model);
    // Only the trailing edge offers an action, a red Delete; a swipe from the leading edge has
    // none.
    rows->setActionProvider(
        [](const QModelIndex&, SwipeListView::Edge edge) -> std::optional<SwipeListView::Action> {
            if (edge == SwipeListView::Edge::trailing)
                return SwipeListView::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                             NotchColors::systemRed()};
            return std::nullopt;
        });

    followSaves(m_manager->storeWriter());
    connect(m_manager, &StockTickerManager::tickersChanged, this,
            &StockTickerExpandedView::syncList);
    connect(m_manager, &StockTickerManager::quotesChanged, this,
            &StockTickerExpandedView::syncQuotes);
    connect(rows, &SwipeListView::actionTriggered, this,
            [this](const QModelIndex& index, SwipeListView::Edge edge) {
                const StockTicker* ticker = m_model->recordAt(index);
                // A row without a record is ignored. The manager is given a copy of the ticker,
                // not the model's own record.
                if (ticker && edge == SwipeListView::Edge::trailing)
                    m_manager->removeTicker(StockTicker(*ticker));
            });
    connect(rows, &SwipeListView::rowMenuRequested, this, &StockTickerExpandedView::showMenu);

    // The progress signs of rows without a quote turn while they are shown.
    m_frames->setInterval(ActivityIndicator::frameIntervalMs);
    connect(m_frames, &QTimer::timeout, rows->viewport(), qOverload<>(&QWidget::update));

    // Quotes are loaded before the first syncList, so the rows are filled with their quotes
    // already known.
    m_model->setQuotes(m_manager->quotes(), m_manager->notFoundSymbols());
    syncList();
    ShownWatch::attach(this, m_manager->watchers());
}

void StockTickerExpandedView::addText(const QString& text) {
    // The manager trims, upper-cases and ignores an empty or listed symbol.
    m_manager->addTicker(text);
}

void StockTickerExpandedView::syncList() {
    m_model->setRecords(m_manager->tickers());
    updateEmptyState();
    // Whether any row lacks a quote can change with the records, so the frame timer is rechecked
    // here too.
    updateFrames();
}

void StockTickerExpandedView::syncQuotes() {
    m_model->setQuotes(m_manager->quotes(), m_manager->notFoundSymbols());
    updateFrames();
}

void StockTickerExpandedView::updateFrames() {
    // While hidden the timer never runs, so the constructor's calls leave it off until showEvent
    // checks again.
    const bool loading = isVisible() && m_model->hasMissingQuote();
    // A timer that is already active is not restarted.
    if (loading && !m_frames->isActive())
        m_frames->start();
    else if (!loading)
        m_frames->stop();
}

void StockTickerExpandedView::showEvent(QShowEvent* event) {
    ListPanel::showEvent(event);
    updateFrames();
}

void StockTickerExpandedView::hideEvent(QHideEvent* event) {
    ListPanel::hideEvent(event);
    // Hiding always stops the repaints, whatever the quotes.
    m_frames->stop();
}

void StockTickerExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    QMenu* menu = rowMenu(index);
    // Adds to the menu that rowMenu builds for this row. The refresh takes no row and asks the
    // manager to refresh quotes in general.
    menu->addAction(QStringLiteral("Refresh Quotes"), this, [this] { m_manager->refreshQuotes(); });
    menu->popup(globalPosition);
}
