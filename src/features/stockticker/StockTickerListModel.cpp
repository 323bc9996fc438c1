/*
 * Holds the quotes and not-found symbols the model was last given beside the base model's rows,
 * and answers each row's roles from its record and the quote of its symbol. Both lookups go by
 * symbol, so rows with the same symbol show the same quote. A row with neither a quote nor a
 * not-found mark reads as loading.
 */
#include "features/stockticker/StockTickerListModel.h"

#include "support/BoundedText.h"

namespace {
// A symbol or name on one row line.
constexpr qsizetype kShownChars = 200;
} // namespace

// Replaces both sets whole and announces every row, not only the changed ones. With no rows
// nothing is emitted, since there is no range to announce.
void StockTickerListModel::setQuotes(const QHash<QString, StockQuote>& quotes,
                                     const QSet<QString>& notFound) {
    m_quotes = quotes;
    m_notFound = notFound;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

bool StockTickerListModel::hasMissingQuote() const {
    // A symbol is settled once it has a quote or a not-found mark. The first row with neither ends
    // the scan.
    for (const StockTicker& ticker : records()) {
        if (!m_quotes.contains(ticker.symbol) && !m_notFound.contains(ticker.symbol))
            return true;
    }
    return false;
}

const StockQuote* StockTickerListModel::quoteAt(const QModelIndex& index) const {
    const StockTicker* ticker = recordAt(index);
    if (!ticker)
        return nullptr;
    // The pointer points into m_quotes and stays good only until the next setQuotes replaces the
    // hash.
    const auto found = m_quotes.constFind(ticker->symbol);
    return found == m_quotes.constEnd() ? nullptr : &*found;
}

QVariant StockTickerListModel::data(const QModelIndex& index, int role) const {
    const StockTicker* ticker = recordAt(index);
    if (!ticker)
        return {};
    const StockQuote* quote = quoteAt(index);
    switch (role) {
    case Qt::DisplayRole:
        return BoundedText::head(ticker->symbol, kShownChars);
    case Qt::AccessibleTextRole: {
        const QString symbol = BoundedText::head(ticker->symbol, kShownChars);
        if (!quote)
            return symbol + (m_notFound.contains(ticker->symbol) ? QStringLiteral(", not found")
                                                                 : QStringLiteral(", loading"));
        return symbol + QStringLiteral(", ") + quote->priceText() + QStringLiteral(", ") +
               quote->fullChangeText();
    }
    case ListRoles::id:
        return ticker->id;
    case nameRole:
        return BoundedText::head(ticker->name, kShownChars);
    case hasQuoteRole:
        return quote != nullptr;
    case priceTextRole:
        return quote ? quote->priceText() : QString();
    case changeTextRole:
        return quote ? quote->fullChangeText() : QString();
    case isUpRole:
        // Without a quote the row reports up. The painter reads this only when hasQuoteRole is
        // true.
        return quote ? quote->isUp() : true;
    case notFoundRole:
        // A held quote wins over a not-found mark for the same symbol.
        return !quote && m_notFound.contains(ticker->symbol);
    default:
        return {};
    }
}
