#pragma once

#include "models/StockTicker.h"
#include "protocols/FeatureModule.h"
#include "support/Log.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class StoreWriter;

class QTimer;
class Watchers;
class WatchedTimer;
class WebServices;

namespace BoundedFetch {
struct Reply;
}

// The stock ticker: the user's symbols, kept in "stock_tickers.json" in the
// application folder, and the latest quote of each from the Yahoo Finance
// chart service, in memory only. Quotes are asked for every 60 s while
// started and a view shows them (at once when a view comes and the last
// refresh is older), for each symbol added, and on demand; a symbol without a
// quote yet shows as loading, and a failed request keeps the quote it had. A
// symbol the service does not know (HTTP 404) is marked not found until a
// quote of it arrives; it is logged once, not at every refresh.
//
// Quote requests wait in one queue and go out a few at a time, so that each
// one's deadline runs only while it is really under way, however long the
// list. A refresh logs one line for all the quotes it could not get.
//
// A reply is stored only while it is the latest word for its symbol: one
// that arrives after a newer request for that symbol, after the symbol was
// removed or after a stop is dropped. Symbols go into the address encoded as
// one path segment; a symbol that is empty (or only dots) once trimmed is
// never requested. A list file that cannot be read is moved aside, not
// overwritten by the next save.
class StockTickerManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<StockTicker> tickers READ tickers NOTIFY tickersChanged)

public:
    static inline const QString fileName = QStringLiteral("stock_tickers.json");
    static constexpr int refreshIntervalMs = 60000;
    static constexpr int requestTimeoutMs = 10000;
    // Quote requests under way at one time, at most.
    static constexpr int maxRequestsUnderWay = 4;
    static constexpr qint64 replyByteLimit = 2 * 1024 * 1024;
    static inline const QByteArray userAgent =
        QByteArrayLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)");

    using IDSource = std::function<QUuid()>;
    using Clock = std::function<QDateTime()>;

    // The list file in the application folder, random identifiers, the system clock.
    explicit StockTickerManager(WebServices* services, QObject* parent = nullptr);
    StockTickerManager(WebServices* services, const QString& storagePath, IDSource makeID,
                       Clock now, QObject* parent = nullptr);
    ~StockTickerManager() override;

    QString featureID() const override { return QStringLiteral("stockTicker"); }
    QString featureName() const override { return QStringLiteral("Stocks"); }
    QString iconName() const override { return QStringLiteral("chart.line.uptrend.xyaxis"); }
    bool isEnabled() const override { return m_isEnabled; }
    // Stores the switch, then starts (true) or stops (false), also when the
    // value did not change.
    void setIsEnabled(bool enabled) override;
    // Whatever the switch says: refreshes every 60 s while a view shows the
    // quotes, and at once when one does and the last refresh is older.
    void start() override;
    // Ends the periodic refresh; replies still under way are dropped.
    void stop() override;
    bool isStarted() const;
    // Whether the 60 s refresh runs: started and watched.
    bool isRefreshing() const;
    // The timer of the next refresh.
    const QTimer* refreshTimer() const;
    // The views that show the quotes count themselves in while on screen.
    Watchers* watchers() const;
    // What the 60 s timer runs.
    void refreshTick();

    const QList<StockTicker>& tickers() const { return m_tickers; }
    const QHash<QString, StockQuote>& quotes() const { return m_quotes; }
    std::optional<StockQuote> quote(const QString& symbol) const;
    // The symbols the service said it does not know; announced by quotesChanged().
    const QSet<QString>& notFoundSymbols() const { return m_notFound; }
    bool isNotFound(const QString& symbol) const { return m_notFound.contains(symbol); }
    QString storagePath() const { return m_storagePath; }
    // Writes the file; its failure() says why the latest change is not on the
    // disk yet (it is tried again until it is).
    StoreWriter* storeWriter() const { return m_writer; }

    // Asks for a fresh quote of every symbol, once each; `done` runs when every
    // request has ended (at once, later, with an empty list). While a refresh
    // is still under way a new one joins it: nothing more is queued, and
    // `done` runs when that refresh ends.
    void refreshQuotes(std::function<void()> done = {});
    // Trims spaces and tabs, upper-cases; adds a symbol that is not empty and
    // not listed yet at the end, stores the list and asks for its quote.
    void addTicker(const QString& symbol);
    // Removes every entry with that id and the quote of its symbol, stores the list.
    void removeTicker(const StockTicker& ticker);

    // The quote request after the service's address; none for a symbol that
    // must not be requested.
    static std::optional<QString> quotePathAndQuery(const QString& symbol);
    // The quote in a reply body; none when the reply lacks what it needs.
    static std::optional<StockQuote> parseQuote(const QByteArray& body, const QString& symbol);

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void tickersChanged();
    void quotesChanged();

private:
    // The quotes asked for together: a refresh, or the one of an added symbol.
    struct Round;
    struct QueuedQuote {
        QString symbol;
        QUrl url;
        std::shared_ptr<Round> round;
    };

    // Queues the quote of a symbol; false (nothing queued) when it cannot be asked for.
    bool enqueue(const QString& symbol, const std::shared_ptr<Round>& round);
    void sendWaiting();
    void send(const QueuedQuote& quote);
    void replyArrived(const QueuedQuote& quote, quint64 serial, const BoundedFetch::Reply& reply);
    // One quote of the round has ended; an empty kind when it did not fail.
    void quoteEnded(const std::shared_ptr<Round>& round, const QString& symbol,
                    const QString& failureKind = {});
    void loadTickers();
    void saveTickers();

    const Log m_log{QStringLiteral("StockTickerManager")};
    WebServices* m_services;
    const QString m_storagePath;
    StoreWriter* m_writer;
    const IDSource m_makeID;
    const Clock m_now;
    bool m_isEnabled = true;
    QList<StockTicker> m_tickers;
    QHash<QString, StockQuote> m_quotes;
    QSet<QString> m_notFound;
    WatchedTimer* m_refreshTimer;
    // When the last refresh began; none before the first.
    std::optional<QDateTime> m_lastRefresh;
    QList<QueuedQuote> m_waiting;
    int m_underWay = 0;
    // The refresh still under way, if any.
    std::shared_ptr<Round> m_refresh;
    // The latest request of each symbol; a stop or a removal moves past them all.
    quint64 m_requestSerial = 0;
    QHash<QString, quint64> m_latestRequest;
};
