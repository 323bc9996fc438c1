#include "models/StockTicker.h"

#include "support/DecimalText.h"
#include "support/JsonCodec.h"

#include <cmath>

QByteArray StockTicker::toJson() const {
    return JsonCodec::object({{"id", JsonCodec::uuid(id)},
                              {"symbol", JsonCodec::string(symbol)},
                              {"name", JsonCodec::string(name)},
                              {"addedAt", JsonCodec::date(addedAt)}});
}

std::optional<StockTicker> StockTicker::fromJson(const QJsonValue& value) {
    JsonCodec::ObjectReader reader(value);
    StockTicker ticker;
    ticker.id = reader.uuid("id");
    ticker.symbol = reader.string("symbol");
    ticker.name = reader.string("name");
    ticker.addedAt = reader.date("addedAt");
    if (!reader.ok())
        return std::nullopt;
    return ticker;
}

StockQuote StockQuote::make(const QString& symbol, double price, double previousClose) {
    StockQuote quote;
    quote.symbol = symbol;
    quote.price = price;
    quote.previousClose = previousClose;
    quote.change = price - previousClose;
    if (std::isnormal(previousClose)) {
        const double percent = quote.change / previousClose * 100;
        if (std::isfinite(percent))
            quote.changePercent = percent;
    }
    return quote;
}

namespace {

bool withinMarkets(double value) {
    return std::isfinite(value) && std::fabs(value) < StockQuote::maxMagnitude;
}

bool plausiblePercent(const std::optional<double>& percent) {
    return percent && std::isfinite(*percent) && std::fabs(*percent) < StockQuote::maxPercent;
}

} // namespace

QString StockQuote::priceText() const {
    if (!withinMarkets(price))
        return QStringLiteral("--");
    return QStringLiteral("$") + DecimalText::fixed(price, 2);
}

QString StockQuote::directionArrow() const {
    return isUp() ? QStringLiteral("▲") : QStringLiteral("▼");
}

QString StockQuote::compactPercentText() const {
    if (!plausiblePercent(changePercent))
        return QStringLiteral("--");
    return DecimalText::fixed(std::fabs(*changePercent), 1) + QStringLiteral("%");
}

QString StockQuote::fullChangeText() const {
    const QString percent = plausiblePercent(changePercent)
                                ? DecimalText::fixed(*changePercent, 2) + QStringLiteral("%")
                                : QStringLiteral("--");
    const QString amount = withinMarkets(change) ? (isUp() ? QStringLiteral("+") : QString()) +
                                                       DecimalText::fixed(change, 2)
                                                 : QStringLiteral("--");
    return amount + QStringLiteral(" (") + percent + QStringLiteral(")");
}
