/*
 * Stores tickers as JSON, and builds quotes and their display texts. StockQuote::make works out
 * the change and the percentage once. The text methods then check each number with withinMarkets
 * or plausiblePercent before formatting it in the user's locale, and fall back to "--" when a
 * check fails.
 */
#include "models/StockTicker.h"

#include "support/JsonCodec.h"
#include "support/LocaleText.h"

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
    // For example, a price of 178.5 against a previous close of 176 gives a change of 2.5 and a
    // percentage of 2.5 / 176 * 100, about 1.42.
    quote.change = price - previousClose;
    // isnormal rules out zero, denormals, infinities and NaN, so the division never divides by
    // zero; a negative close is still accepted.
    if (std::isnormal(previousClose)) {
        const double percent = quote.change / previousClose * 100;
        // A tiny normal close can still push the quotient to infinity, and then the percentage
        // stays empty.
        if (std::isfinite(percent))
            quote.changePercent = percent;
    }
    return quote;
}

namespace {

// The comparison is strict, so exactly one trillion already counts as absurd.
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
    return QStringLiteral("$") + LocaleText::number(price, 2);
}

QString StockQuote::directionArrow() const {
    return isUp() ? QStringLiteral("▲") : QStringLiteral("▼");
}

QString StockQuote::compactPercentText() const {
    if (!plausiblePercent(changePercent))
        return QStringLiteral("--");
    // fabs drops the sign, so a fall of 0.85 shows as 0.85 with the arrow pointing down.
    return LocaleText::percent(std::fabs(*changePercent), 1);
}

QString StockQuote::fullChangeText() const {
    const QString percent = plausiblePercent(changePercent)
                                ? LocaleText::percent(*changePercent, 2)
                                : QStringLiteral("--");
    // A plus sign is added only when the quote is up, which includes a change of exactly 0. A
    // falling change gets its minus from the number's own formatting.
    const QString amount = withinMarkets(change) ? (isUp() ? QLocale().positiveSign() : QString()) +
                                                       LocaleText::number(change, 2)
                                                 : QStringLiteral("--");
    return amount + QStringLiteral(" (") + percent + QStringLiteral(")");
}
