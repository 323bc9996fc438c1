#pragma once

#include "models/StockTicker.h"
#include "ui/RecordListModel.h"

#include <QHash>
#include <QSet>

// The stock list as rows, in list order, each with its symbol's quote when
// there is one. The display text is the symbol; the accessible text reads the
// row out ("AAPL, $189.50, +1.50 (0.80%)", "AAPL, loading", or "XYZ, not
// found" for a symbol the service does not know).
class StockTickerListModel final : public RecordListModel<StockTicker> {
public:
    enum Role {
        nameRole = ListRoles::id + 1, // the entry's name (often empty)
        hasQuoteRole,
        priceTextRole,
        changeTextRole,
        isUpRole,
        notFoundRole, // no quote, and the service does not know the symbol
    };

    using RecordListModel::RecordListModel;

    // New quotes: rows whose quote changed are announced.
    void setQuotes(const QHash<QString, StockQuote>& quotes, const QSet<QString>& notFound = {});
    // Whether a row is still waiting for its quote.
    bool hasMissingQuote() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const StockQuote* quoteAt(const QModelIndex& index) const;

    QHash<QString, StockQuote> m_quotes;
    QSet<QString> m_notFound;
};
