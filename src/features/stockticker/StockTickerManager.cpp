#include "features/stockticker/StockTickerManager.h"

#include "support/AppFolder.h"
#include "support/BoundedFetch.h"
#include "support/JsonCodec.h"
#include "support/TextTrim.h"
#include "support/WebServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <memory>

StockTickerManager::StockTickerManager(WebServices* services, QObject* parent)
    : StockTickerManager(services, AppFolder::filePath(fileName), {}, {}, parent) {}

StockTickerManager::StockTickerManager(WebServices* services, const QString& storagePath,
                                       IDSource makeID, Clock now, QObject* parent)
    : QObject(parent), m_services(services), m_storagePath(storagePath),
      m_makeID(makeID ? std::move(makeID) : IDSource([] { return QUuid::createUuid(); })),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    loadTickers();
}

StockTickerManager::~StockTickerManager() {
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
}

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
    refreshQuotes();
    delete m_refreshTimer;
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(refreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &StockTickerManager::refreshTick);
    m_refreshTimer->start();
}

void StockTickerManager::stop() {
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    m_latestRequest.clear();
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
    QStringList symbols;
    for (const StockTicker& ticker : std::as_const(m_tickers))
        symbols.append(ticker.symbol);
    if (symbols.isEmpty()) {
        if (done)
            done();
        return;
    }
    auto remaining = std::make_shared<qsizetype>(symbols.size());
    const auto oneDone = [remaining, done = std::move(done)] {
        if (--*remaining == 0 && done)
            done();
    };
    for (const QString& symbol : std::as_const(symbols))
        fetchQuote(symbol, oneDone);
}

void StockTickerManager::addTicker(const QString& symbol) {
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
    fetchQuote(normalized, {});
}

void StockTickerManager::removeTicker(const StockTicker& ticker) {
    // `ticker` may be an element of the list itself: hold on to its fields.
    const QUuid id = ticker.id;
    const QString symbol = ticker.symbol;
    m_tickers.removeIf([&](const StockTicker& entry) { return entry.id == id; });
    // A reply still under way for the symbol is not wanted any more.
    m_latestRequest.remove(symbol);
    Q_EMIT tickersChanged();
    if (m_quotes.remove(symbol) > 0)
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
    return QStringLiteral("/v8/finance/chart/") + QString::fromLatin1(segment) +
           QStringLiteral("?range=1d&interval=1d");
}

std::optional<StockQuote> StockTickerManager::parseQuote(const QByteArray& body,
                                                         const QString& symbol) {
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
    QJsonValue previousClose = fields.value(QLatin1String("chartPreviousClose"));
    if (!previousClose.isDouble())
        previousClose = fields.value(QLatin1String("previousClose"));
    if (!previousClose.isDouble())
        return std::nullopt;
    return StockQuote::make(symbol, price.toDouble(), previousClose.toDouble());
}

void StockTickerManager::fetchQuote(const QString& symbol, const std::function<void()>& done) {
    const std::optional<QString> path = quotePathAndQuery(symbol);
    const QUrl url =
        path && m_services ? m_services->url(WebServices::Service::quotes, *path) : QUrl();
    if (!url.isValid()) {
        if (done)
            done();
        return;
    }
    const quint64 serial = ++m_requestSerial;
    m_latestRequest.insert(symbol, serial);

    BoundedFetch::Request request;
    request.url = url;
    request.headers = {{"User-Agent", userAgent}};
    request.limit = replyByteLimit;
    request.timeLimitMs = requestTimeoutMs;
    BoundedFetch::get(m_services->network(), request, this,
                      [this, symbol, serial, done](const BoundedFetch::Reply& reply) {
                          const auto finish = [&done] {
                              if (done)
                                  done();
                          };
                          // A newer request for the symbol, its removal or a stop came after this
                          // one.
                          if (m_latestRequest.value(symbol) != serial) {
                              finish();
                              return;
                          }
                          if (!reply.answered()) {
                              m_log.error("Failed to fetch quote for %s: %s", symbol, reply.error);
                          } else if (*reply.status != 200) {
                              m_log.error("HTTP %ld for %s", *reply.status, symbol);
                          } else if (const std::optional<StockQuote> quote =
                                         parseQuote(reply.body, symbol)) {
                              m_quotes.insert(symbol, *quote);
                              Q_EMIT quotesChanged();
                          } else {
                              m_log.error("Failed to parse quote for %s", symbol);
                          }
                          finish();
                      });
}

// --- the list file

void StockTickerManager::loadTickers() {
    m_tickers = JsonCodec::loadList<StockTicker>(m_storagePath, "stock tickers", m_log,
                                                 &StockTicker::fromJson);
}

void StockTickerManager::saveTickers() {
    JsonCodec::saveList(m_storagePath, m_tickers, m_log);
}
