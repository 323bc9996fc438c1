#include "features/stockticker/StockTickerExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/stockticker/StockTickerListModel.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/stockticker/StockTickerRowContent.h"
#include "support/TextTrim.h"
#include "ui/ActivityIndicator.h"
#include "ui/SwipeListView.h"
#include "views/components/AddFieldRow.h"
#include "views/components/EmptyState.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

StockTickerExpandedView::StockTickerExpandedView(StockTickerManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager),
      m_input(new AddFieldRow(
          QStringLiteral("Add symbol (e.g. AAPL)..."),
          [](const QString& text) { return !TextTrim::spacesAndTabs(text).isEmpty(); }, this)),
      m_emptyState(new EmptyState(QStringLiteral("chart.line.uptrend.xyaxis"),
                                  QStringLiteral("No stocks added"), this)),
      m_model(new StockTickerListModel(this)), m_delegate(new StockTickerRowContent(this)),
      m_list(new SwipeListView(this)), m_frames(new QTimer(this)) {
    setObjectName(QStringLiteral("stockTickerExpandedView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_input);
    stack->addWidget(m_emptyState, 1);
    stack->addWidget(m_list, 1);
    m_input->field()->setAccessibleName(QStringLiteral("Stock symbol"));

    m_list->setObjectName(QStringLiteral("stockList"));
    m_list->setAccessibleName(QStringLiteral("Stocks"));
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    m_list->setActionProvider(
        [](const QModelIndex&, SwipeListView::Edge edge) -> std::optional<SwipeListView::Action> {
            if (edge == SwipeListView::Edge::trailing)
                return SwipeListView::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                             NotchColors::systemRed()};
            return std::nullopt;
        });

    connect(m_input, &AddFieldRow::submitted, this, &StockTickerExpandedView::addTicker);
    connect(m_manager, &StockTickerManager::tickersChanged, this,
            &StockTickerExpandedView::syncList);
    connect(m_manager, &StockTickerManager::quotesChanged, this,
            &StockTickerExpandedView::syncQuotes);
    connect(m_list, &SwipeListView::actionTriggered, this,
            [this](const QModelIndex& index, SwipeListView::Edge edge) {
                const StockTicker* ticker = m_model->recordAt(index);
                if (ticker && edge == SwipeListView::Edge::trailing)
                    m_manager->removeTicker(StockTicker(*ticker));
            });
    connect(m_list, &SwipeListView::rowMenuRequested, this, &StockTickerExpandedView::showMenu);

    // The progress signs of rows without a quote turn while they are shown.
    m_frames->setInterval(ActivityIndicator::frameIntervalMs);
    connect(m_frames, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));

    m_model->setQuotes(m_manager->quotes());
    syncList();
}

void StockTickerExpandedView::addTicker() {
    // The manager trims, upper-cases and ignores an empty or listed symbol.
    m_manager->addTicker(m_input->field()->text());
    m_input->field()->clear();
    m_input->field()->setFocus(Qt::OtherFocusReason);
}

void StockTickerExpandedView::syncList() {
    m_model->setRecords(m_manager->tickers());
    const bool empty = m_model->rowCount() == 0;
    m_emptyState->setVisible(empty);
    m_list->setVisible(!empty);
    updateFrames();
}

void StockTickerExpandedView::syncQuotes() {
    m_model->setQuotes(m_manager->quotes());
    updateFrames();
}

void StockTickerExpandedView::updateFrames() {
    const bool loading = isVisible() && m_model->hasMissingQuote();
    if (loading && !m_frames->isActive())
        m_frames->start();
    else if (!loading)
        m_frames->stop();
}

void StockTickerExpandedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateFrames();
}

void StockTickerExpandedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frames->stop();
}

void StockTickerExpandedView::populateMenu(QMenu* menu, const QModelIndex& index) {
    // The row's own action, for the keyboard and screen readers as much as the pointer.
    if (index.isValid()) {
        const QPersistentModelIndex row(index);
        if (const auto action = m_list->action(row, SwipeListView::Edge::trailing))
            menu->addAction(action->label, this, [this, row] {
                if (row.isValid())
                    m_list->triggerAction(row, SwipeListView::Edge::trailing);
            });
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("Refresh Quotes"), this, [this] { m_manager->refreshQuotes(); });
}

void StockTickerExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    populateMenu(menu, index);
    menu->popup(globalPosition);
}
