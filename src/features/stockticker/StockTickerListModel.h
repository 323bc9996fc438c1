#pragma once

#include "models/StockTicker.h"
#include "ui/RecordListModel.h"

#include <QHash>

// The stock list as rows, in list order, each with its symbol's quote when
// there is one. The display text is the symbol; the accessible text reads the
// row out ("AAPL, $189.50, +1.50 (0.80%)", or "AAPL, loading").
class StockTickerListModel final : public RecordListModel<StockTicker> {
public:
    enum Role {
        nameRole = ListRoles::id + 1, // the entry's name (often empty)
        hasQuoteRole,
        priceTextRole,
        changeTextRole,
        isUpRole,
    };

    using RecordListModel::RecordListModel;

    // New quotes: rows whose quote changed are announced.
    void setQuotes(const QHash<QString, StockQuote>& quotes);
    bool hasMissingQuote() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const StockQuote* quoteAt(const QModelIndex& index) const;

    QHash<QString, StockQuote> m_quotes;
};
