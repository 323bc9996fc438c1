#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <QMetaType>

#include <optional>

// One symbol on the user's stock list. The symbol is what is sent to the
// quote service and the key of its quote; the name, when a list file brings
// one, is shown under it.
struct StockTicker {
    QUuid id;
    QString symbol;
    QString name;
    QDateTime addedAt;

    bool operator==(const StockTicker&) const = default;

    // {"id":..,"symbol":..,"name":..,"addedAt":..} in the store's form.
    QByteArray toJson() const;
    // All four members are required with their types; extra members are ignored.
    static std::optional<StockTicker> fromJson(const QJsonValue& value);
};

// The latest quote of one symbol. The change is measured against the
// previous close; it has no percentage when that close is 0 or too small to
// divide by (a denormal, or one the percentage would overflow). A price or
// change beyond any market's (a trillion), or a percentage beyond a million,
// is shown as unknown ("--").
struct StockQuote {
    static constexpr double maxMagnitude = 1e12;
    static constexpr double maxPercent = 1e6;

    QString symbol;
    double price = 0;
    double change = 0;
    std::optional<double> changePercent;
    double previousClose = 0;

    static StockQuote make(const QString& symbol, double price, double previousClose);

    // The texts a quote is shown with, its numbers in the user's locale.
    // An unchanged quote counts as up.
    bool isUp() const { return change >= 0; }
    // "$" and the price with two decimals; "--" for an absurd one.
    QString priceText() const;
    // "▲" or "▼".
    QString directionArrow() const;
    // The percentage with one decimal, without its sign: the arrow carries it;
    // "--" without a percentage.
    QString compactPercentText() const;
    // "+1.50 (0.85%)" up, "-1.50 (-0.85%)" down; "+1.50 (--)" without a percentage,
    // "-- (--)" for an absurd change.
    QString fullChangeText() const;
};

Q_DECLARE_METATYPE(StockTicker)
Q_DECLARE_METATYPE(StockQuote)
