/*
 * Keeps the symbol list on disk through a store writer and fetches one quote per symbol over HTTP,
 * holding quotes and not-found marks in memory. Every request, from a refresh or an added symbol,
 * belongs to a Round that counts its queued and ended quotes. enqueue fills the waiting queue,
 * sendWaiting drains it up to the cap, and each reply frees a slot and drains again. replyArrived
 * checks the symbol's latest serial first, so stop and removeTicker cancel replies by clearing
 * serials. When a round's last quote ends, its failures are logged in one line and its callbacks
 * run.
 */
#include "features/stockticker/StockTickerManager.h"

#include "support/AppFolder.h"
#include "support/BoundedFetch.h"
#include "support/JsonCodec.h"
#include "support/StoreWriter.h"
#include "support/TextTrim.h"
#include "support/WatchedTimer.h"
#include "support/WebServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

// Shared by every queued quote of one batch and kept alive by them while replies are under way.
// The batch ends when ended reaches total.
struct StockTickerManager::Round {
    // The kinds of failure told apart in the summary; more are counted together.
    static constexpr qsizetype maxKinds = 4;
    // The symbols named for each kind.
    static constexpr qsizetype maxSymbols = 3;

    struct Failures {
        QString kind;
        qsizetype count = 0;
        QStringList symbols;
    };

    qsizetype total = 0;
    qsizetype ended = 0;
    qsizetype failed = 0;
    qsizetype otherFailures = 0;
    QList<Failures> failures; // in the order first met
    QList<std::function<void()>> done;

    // A kind already met gains one to its count and, up to three, a symbol. A new kind gets an
    // entry only while fewer than four are listed, so a fifth distinct kind only raises
    // otherFailures. failed counts every call either way.
    void addFailure(const QString& kind, const QString& symbol) {
        ++failed;
        auto found = std::find_if(failures.begin(), failures.end(),
                                  [&kind](const Failures& f) { return f.kind == kind; });
        if (found == failures.end()) {
            if (failures.size() == maxKinds) {
                ++otherFailures;
                return;
            }
            failures.append({kind, 0, {}});
            found = failures.end() - 1;
        }
        ++found->count;
        if (found->symbols.size() < maxSymbols)
            found->symbols.append(symbol);
    }

    // "HTTP 404 for AAPL, MSFT; The request timed out for IBM and 2 more"
    QString summary() const {
        QStringList parts;
        for (const Failures& f : failures) {
            QString part = f.kind + QStringLiteral(" for ") + f.symbols.join(QStringLiteral(", "));
            // With five "not found" failures, three symbols are named: "not found for A, B, C and
            // 2 more".
            if (f.count > f.symbols.size())
                part += QStringLiteral(" and %1 more").arg(f.count - f.symbols.size());
            parts.append(part);
        }
        if (otherFailures > 0)
            parts.append(QStringLiteral("%1 of other kinds").arg(otherFailures));
        return parts.join(QStringLiteral("; "));
    }
};

StockTickerManager::StockTickerManager(WebServices* services, QObject* parent)
    : StockTickerManager(services, AppFolder::filePath(fileName), {}, {}, parent) {}

// The header builds m_log before m_writer, which is handed it, and m_now before the timer's
// until-due callback can read it.
StockTickerManager::StockTickerManager(WebServices* services, const QString& storagePath,
                                       IDSource makeID, Clock now, QObject* parent)
    : QObject(parent), m_services(services), m_storagePath(storagePath),
      m_writer(new StoreWriter(storagePath, m_log, this)),
      m_makeID(makeID ? std::move(makeID) : IDSource([] { return QUuid::createUuid(); })),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_refreshTimer(new WatchedTimer(
          refreshIntervalMs, [this] { refreshTick(); }, this)) {
    // The time left before a refresh is due. It is 0 before any refresh, so the first is due at
    // once. With the last refresh 45 s ago it is 60000 - 45000 = 15000 ms, and it goes negative
    // once the interval has passed.
    m_refreshTimer->setUntilDue([this]() -> qint64 {
        if (!m_lastRefresh)
            return 0;
        return refreshIntervalMs - m_lastRefresh->msecsTo(m_now());
    });
    // Reads through the writer, so it must come after m_writer exists.
    loadTickers();
}

StockTickerManager::~StockTickerManager() = default;

void StockTickerManager::setIsEnabled(bool enabled) {
    if (enabled != m_isEnabled) {
        m_isEnabled = enabled;
        Q_EMIT isEnabledChanged(enabled);
    }
    if (enabled)
        start();
    else
        stop();
}

void StockTickerManager::start() {
    m_refreshTimer->setOn(true);
}

void StockTickerManager::stop() {
    m_refreshTimer->setOn(false);
    // Replies under way are dropped, and what waits is never sent.
    m_latestRequest.clear();
    // With the serials cleared, a reply still under way fails the serial check in replyArrived and
    // is ended without being stored. Forgetting m_refresh makes the next refreshQuotes start a new
    // round instead of joining this one.
    m_refresh.reset();
    const QList<QueuedQuote> dropped = std::exchange(m_waiting, {});
    // Each dropped quote still counts as ended, without a failure, so its round can finish once
    // its replies under way come back.
    for (const QueuedQuote& quote : dropped)
        quoteEnded(quote.round, quote.symbol);
}

bool StockTickerManager::isStarted() const {
    return m_refreshTimer->isOn();
}

bool StockTickerManager::isRefreshing() const {
    return m_refreshTimer->isRunning();
}

const QTimer* StockTickerManager::refreshTimer() const {
    return m_refreshTimer->timer();
}

Watchers* StockTickerManager::watchers() const {
    return m_refreshTimer->watchers();
}

void StockTickerManager::refreshTick() {
    refreshQuotes();
}

std::optional<StockQuote> StockTickerManager::quote(const QString& symbol) const {
    const auto found = m_quotes.constFind(symbol);
    if (found == m_quotes.constEnd())
        return std::nullopt;
    return *found;
}

void StockTickerManager::refreshQuotes(std::function<void()> done) {
    // Stamped even when joining a running refresh, so the until-due count restarts from now.
    m_lastRefresh = m_now();
    if (m_refresh) {
        if (done)
            m_refresh->done.append(std::move(done));
        return;
    }
    auto round = std::make_shared<Round>();
    if (done)
        round->done.append(std::move(done));
    // Duplicate symbols in the list are asked for once. A symbol that cannot be requested is never
    // counted in the round's total.
    QSet<QString> queued;
    for (const StockTicker& ticker : std::as_const(m_tickers)) {
        if (!queued.contains(ticker.symbol) && enqueue(ticker.symbol, round))
            queued.insert(ticker.symbol);
    }
    // Nothing was queued, because there are no symbols or none can be requested. The callbacks run
    // at once and no round is kept, so the next call starts fresh.
    if (queued.isEmpty()) {
        for (const auto& callback : std::as_const(round->done))
            callback();
        return;
    }
    m_refresh = round;
    sendWaiting();
}

void StockTickerManager::addTicker(const QString& symbol) {
    // For example, "  aapl\t" becomes "AAPL", and the duplicate check compares that normalized
    // form.
    const QString normalized = TextTrim::spacesAndTabs(symbol).toUpper();
    if (normalized.isEmpty())
        return;
    for (const StockTicker& ticker : std::as_const(m_tickers)) {
        if (ticker.symbol == normalized)
            return;
    }
    m_tickers.append(StockTicker{m_makeID(), normalized, QString(), m_now()});
    Q_EMIT tickersChanged();
    saveTickers();
    // An added symbol gets its own one-quote round, so a refresh in progress neither waits for it
    // nor counts it.
    if (enqueue(normalized, std::make_shared<Round>()))
        sendWaiting();
}

void StockTickerManager::removeTicker(const StockTicker& ticker) {
    // `ticker` may be an element of the list itself: hold on to its fields.
    const QUuid id = ticker.id;
    const QString symbol = ticker.symbol;
    m_tickers.removeIf([&](const StockTicker& entry) { return entry.id == id; });
    // A reply still under way for the symbol is not wanted any more, nor a
    // request still waiting.
    m_latestRequest.remove(symbol);
    // Waiting quotes of the symbol are collected first and ended afterwards, so quoteEnded never
    // runs while m_waiting is being filtered.
    QList<QueuedQuote> dropped;
    m_waiting.removeIf([&](const QueuedQuote& quote) {
        if (quote.symbol != symbol)
            return false;
        dropped.append(quote);
        return true;
    });
    for (const QueuedQuote& quote : std::as_const(dropped))
        quoteEnded(quote.round, quote.symbol);
    Q_EMIT tickersChanged();
    // quotesChanged fires only when the symbol held a quote or a not-found mark.
    const bool hadQuote = m_quotes.remove(symbol) > 0;
    const bool wasNotFound = m_notFound.remove(symbol);
    if (hadQuote || wasNotFound)
        Q_EMIT quotesChanged();
    saveTickers();
}

// --- the quote request

std::optional<QString> StockTickerManager::quotePathAndQuery(const QString& symbol) {
    const QString trimmed = TextTrim::spacesAndTabs(symbol);
    // Nothing to ask for, or a segment that would climb the path.
    if (trimmed.isEmpty() || symbol == QLatin1String(".") || symbol == QLatin1String(".."))
        return std::nullopt;
    // Letters, digits and what a path segment allows stay; "/", "?", "#",
    // spaces and everything else are escaped, so the symbol stays one segment.
    const QByteArray segment = QUrl::toPercentEncoding(symbol, QByteArrayLiteral("!$&'()*+,;=:@"));
    // The dots test is needed because dots are left unescaped here. For example, "BRK/B" becomes
    // "BRK%2FB" and "^GSPC" becomes "%5EGSPC".
    return QStringLiteral("/v8/finance/chart/") + QString::fromLatin1(segment) +
           QStringLiteral("?range=1d&interval=1d");
}

std::optional<StockQuote> StockTickerManager::parseQuote(const QByteArray& body,
                                                         const QString& symbol) {
    // Any break in the chain chart, result array, meta, numbers gives no quote. Every result
    // element must be an object, though only the first is read.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue chart = document.object().value(QLatin1String("chart"));
    if (!chart.isObject())
        return std::nullopt;
    const QJsonValue result = chart.toObject().value(QLatin1String("result"));
    if (!result.isArray() || result.toArray().isEmpty())
        return std::nullopt;
    const QJsonArray results = result.toArray();
    for (const QJsonValue& element : results) {
        if (!element.isObject())
            return std::nullopt;
    }
    const QJsonValue meta = results.first().toObject().value(QLatin1String("meta"));
    if (!meta.isObject())
        return std::nullopt;
    const QJsonObject fields = meta.toObject();
    const QJsonValue price = fields.value(QLatin1String("regularMarketPrice"));
    if (!price.isDouble())
        return std::nullopt;
    // The chart's previous close is preferred, with previousClose as the fallback. When neither is
    // a number there is no quote.
    QJsonValue previousClose = fields.value(QLatin1String("chartPreviousClose"));
    if (!previousClose.isDouble())
        previousClose = fields.value(QLatin1String("previousClose"));
    if (!previousClose.isDouble())
        return std::nullopt;
    return StockQuote::make(symbol, price.toDouble(), previousClose.toDouble());
}

bool StockTickerManager::enqueue(const QString& symbol, const std::shared_ptr<Round>& round) {
    const std::optional<QString> path = quotePathAndQuery(symbol);
    // There is no URL when the symbol is refused, when there are no web services, or when the
    // service gives an invalid one. total grows only for a queued quote, so refused symbols never
    // hold a round open.
    const QUrl url =
        path && m_services ? m_services->url(WebServices::Service::quotes, *path) : QUrl();
    if (!url.isValid())
        return false;
    ++round->total;
    m_waiting.append({symbol, url, round});
    return true;
}

void StockTickerManager::sendWaiting() {
    // With ten symbols waiting, four go out now and each reply lets the next one out, in queue
    // order.
    while (m_underWay < maxRequestsUnderWay && !m_waiting.isEmpty())
        send(m_waiting.takeFirst());
}

void StockTickerManager::send(const QueuedQuote& quote) {
    // Serials start at 1, so the 0 that value() gives for a symbol missing from m_latestRequest
    // never matches a live request.
    const quint64 serial = ++m_requestSerial;
    m_latestRequest.insert(quote.symbol, serial);
    ++m_underWay;
    BoundedFetch::Request request;
    request.url = quote.url;
    request.headers = {{"User-Agent", userAgent}};
    request.limit = replyByteLimit;
    // Sent now, not queued behind others: the deadline counts from here.
    request.timeLimitMs = requestTimeoutMs;
    BoundedFetch::get(m_services->network(), request, this,
                      [this, quote, serial](const BoundedFetch::Reply& reply) {
                          // The slot is given back first so that sendWaiting, run after the reply
                          // is handled, can send the next waiting quote.
                          --m_underWay;
                          replyArrived(quote, serial, reply);
                          sendWaiting();
                      });
}

void StockTickerManager::replyArrived(const QueuedQuote& quote, quint64 serial,
                                      const BoundedFetch::Reply& reply) {
    // A newer request for the symbol, its removal or a stop came after this one.
    if (m_latestRequest.value(quote.symbol) != serial) {
        quoteEnded(quote.round, quote.symbol);
        return;
    }
    if (!reply.answered()) {
        QString reason = reply.error;
        // The trailing period is chopped so the reason reads well inside the joined summary line.
        if (reason.endsWith(u'.'))
            reason.chop(1);
        quoteEnded(quote.round, quote.symbol, reason);
    } else if (*reply.status == 404) {
        // The service does not know the symbol: said once, not at every refresh.
        if (m_notFound.contains(quote.symbol)) {
            quoteEnded(quote.round, quote.symbol);
            return;
        }
        m_notFound.insert(quote.symbol);
        Q_EMIT quotesChanged();
        quoteEnded(quote.round, quote.symbol, QStringLiteral("not found"));
    } else if (*reply.status != 200) {
        // Other statuses and unreadable bodies fail the quote but leave any quote already held for
        // the symbol.
        quoteEnded(quote.round, quote.symbol, QStringLiteral("HTTP %1").arg(*reply.status));
    } else if (const std::optional<StockQuote> parsed = parseQuote(reply.body, quote.symbol)) {
        m_quotes.insert(quote.symbol, *parsed);
        // A good quote also clears a not-found mark left by an earlier 404.
        m_notFound.remove(quote.symbol);
        Q_EMIT quotesChanged();
        quoteEnded(quote.round, quote.symbol);
    } else {
        quoteEnded(quote.round, quote.symbol, QStringLiteral("unreadable reply"));
    }
}

void StockTickerManager::quoteEnded(const std::shared_ptr<Round>& round, const QString& symbol,
                                    const QString& failureKind) {
    if (!failureKind.isEmpty())
        round->addFailure(failureKind, symbol);
    // Only the last quote of a round goes on. With a total of 3, the first two ends return here.
    if (++round->ended < round->total)
        return;
    // Only the refresh round is tracked here. An added-symbol round, or one already forgotten by
    // stop, ends without touching m_refresh.
    if (m_refresh == round)
        m_refresh.reset();
    // One line per round, for example "2 of 5 quotes failed: not found for XYZ; HTTP 500 for ABC".
    if (round->failed > 0)
        m_log.error("%lld of %lld quotes failed: %s", qint64(round->failed), qint64(round->total),
                    round->summary());
    for (const auto& callback : std::as_const(round->done))
        callback();
}

// --- the list file

void StockTickerManager::loadTickers() {
    m_tickers = m_writer->loadList<StockTicker>("stock tickers", &StockTicker::fromJson);
}

void StockTickerManager::saveTickers() {
    // The whole list is encoded and handed to the writer on every change.
    m_writer->save(JsonCodec::encodeList(m_tickers));
}
