/*
 * Tests StockTickerManager against the local HTTP server of WebTestFixture: added symbols are
 * normalised, stored in a JSON list file and quoted through chart requests. The Stocks fixture
 * gives each test its own list file under the test root and a fixed UTC clock the test moves by
 * assigning now. Its make() rebuilds the manager so the file is read afresh. Its refresh() waits
 * up to 5 s for the manager's completion callback. The tests cover reply parsing and failure
 * logging, the refresh timer driven by enablement and watchers, unreadable list files, and how
 * many requests run at once.
 */
#include "features/stockticker/StockTickerManager.h"
#include "harness/HeldUntilSetAside.h"
#include "harness/WebTestFixture.h"
#include "support/JsonCodec.h"
#include "support/StoreWriter.h"
#include "support/Watchers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <memory>

namespace {

// Builds a minimal chart reply holding the price and, by default, a chartPreviousClose of 100; the
// second argument replaces that field. For example, chart(110) yields a change of 10 and 10%.
QByteArray chart(double price, const QByteArray& previousClose = "\"chartPreviousClose\":100") {
    return "{\"chart\":{\"result\":[{\"meta\":{\"currency\":\"USD\",\"regularMarketPrice\":" +
           QByteArray::number(price) + "," + previousClose + "}}],\"error\":null}}";
}

QString chartPath(const QString& symbol) {
    return QStringLiteral("/v8/finance/chart/") + symbol;
}

struct Stocks {
    WebTestFixture f;
    // The UUID in the file name keeps tests from reading one another's lists.
    QString path = QDir(testEnvironment().root())
                       .filePath(QStringLiteral("stocks-%1.json")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    std::unique_ptr<StockTickerManager> manager;

    Stocks() { make(); }
    StockTickerManager& make() {
        // The manager gets its ticker ids from QUuid::createUuid and its time from a lambda
        // reading now, so assigning now changes the next time it sees. make() replaces, and so
        // destroys, any earlier manager.
        manager = std::make_unique<StockTickerManager>(&f.services, path, QUuid::createUuid,
                                                       [this] { return now; });
        return *manager;
    }
    void serve(const QString& symbol, double price) {
        f.server.setResponse(chartPath(symbol), LocalHttpServer::Response::json(chart(price)));
    }
    QByteArray file() const {
        QFile stored(path);
        // A missing or unopenable file reads as an empty array, which lets tests compare against
        // exact bytes.
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes) const {
        QFile stored(path);
        if (stored.open(QIODevice::WriteOnly))
            stored.write(bytes);
    }
    // Refreshes and waits until every request has ended.
    bool refresh() {
        bool done = false;
        manager->refreshQuotes([&done] { done = true; });
        // qWaitFor runs the event loop until the callback has set the flag, or 5000 ms pass; it
        // returns false on timeout.
        return QTest::qWaitFor([&done] { return done; }, 5000);
    }
};

} // namespace

class StockTickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addingNormalisesStoresAndAsks();
    void symbolsStayOneSegment_data();
    void symbolsStayOneSegment();
    void replies_data();
    void replies();
    void removalDropsTheQuoteAndItsLateReply();
    void refreshRunsEverySixtySecondsWhileWatched();
    void listFileIsReadOnceAsItStands();
    void unreadableListFileIsMovedAside();
    void unreadableListFileWaitsUntilMovedAside();
    void offlineWaitsForItsOwnInterval();
    void manySymbolsGoOutAFewAtATime();
    void unknownSymbolIsNotFoundAndLoggedOnce();
};

// Adding trims whitespace and upper-cases the symbol, leaves the name empty and stamps addedAt
// from the clock. It writes the file at once and asks for a quote. The request carries
// range=1d&interval=1d and a browser User-Agent header.
void StockTickerTest::addingNormalisesStoresAndAsks() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.serve("MSFT", 101.5);
    StockTickerManager& m = *s.manager;
    QSignalSpy changed(&m, &StockTickerManager::tickersChanged);
    m.addTicker("  msft\t");
    QCOMPARE(m.tickers().size(), 1);
    QCOMPARE(m.tickers().first().symbol, QString("MSFT"));
    QCOMPARE(m.tickers().first().name, QString());
    QCOMPARE(m.tickers().first().addedAt, s.now);
    QVERIFY(s.file().contains("\"symbol\":\"MSFT\",\"name\":\"\",\"addedAt\":"));
    QTRY_VERIFY(m.quote("MSFT").has_value());
    QCOMPARE(m.quote("MSFT")->price, 101.5);
    const LocalHttpServer::Request request = s.f.requestsFor(chartPath("MSFT")).first();
    QCOMPARE(request.target, QByteArray("/v8/finance/chart/MSFT?range=1d&interval=1d"));
    QCOMPARE(request.header("User-Agent"),
             QByteArray("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"));

    // Listed already, or nothing left once trimmed: nothing changes or is written.
    const QByteArray stored = s.file();
    // A symbol already listed once normalised, and input that trims to nothing, change nothing.
    // The change signal stays at one, the file keeps its bytes, and no further request arrives
    // within 50 ms.
    m.addTicker("msft");
    m.addTicker("   ");
    m.addTicker("\t");
    QCOMPARE(m.tickers().size(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(s.file(), stored);
    QTest::qWait(50);
    QCOMPARE(s.f.server.requests().size(), 1);

    // Full case mapping, independent of the locale.
    m.addTicker(QString::fromUtf8("straße"));
    QCOMPARE(m.tickers().last().symbol, QString("STRASSE"));
}

// The path must stay a single segment. Slash, question mark, hash, caret and space are
// percent-encoded, while & and = pass unchanged. ".." and an empty symbol get no path, so they are
// never requested.
void StockTickerTest::symbolsStayOneSegment_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QByteArray>("target"); // empty: never requested
    QTest::newRow("plain") << "AAPL" << QByteArray("/v8/finance/chart/AAPL?range=1d&interval=1d");
    QTest::newRow("slash") << "BRK/B"
                           << QByteArray("/v8/finance/chart/BRK%2FB?range=1d&interval=1d");
    QTest::newRow("question mark and hash")
        << "A?B#C" << QByteArray("/v8/finance/chart/A%3FB%23C?range=1d&interval=1d");
    QTest::newRow("index and dot")
        << "^GSPC.X" << QByteArray("/v8/finance/chart/%5EGSPC.X?range=1d&interval=1d");
    QTest::newRow("space and ampersand")
        << "A B&C=D" << QByteArray("/v8/finance/chart/A%20B&C=D?range=1d&interval=1d");
    QTest::newRow("climbing dots") << ".." << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
}

void StockTickerTest::symbolsStayOneSegment() {
    QFETCH(QString, symbol);
    QFETCH(QByteArray, target);
    const std::optional<QString> path = StockTickerManager::quotePathAndQuery(symbol);
    QCOMPARE(path.has_value(), !target.isEmpty());
    if (!path)
        return;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    WebServices services(&defaults, nullptr);
    // The path is put through the quotes service's URL to check the host and the exact encoded
    // path and query it would send.
    const QUrl url = services.url(WebServices::Service::quotes, *path);
    QCOMPARE(url.host(), QString("query1.finance.yahoo.com"));
    QCOMPARE(QByteArray(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)), target);
}

// A price of −1 means the earlier quote must stay and the given line must be logged. Otherwise
// change is price minus previous close, and percent is change over previous close times 100: 110
// against 88 gives 22 and 25%. A previous close of 0 gives a change of 100 and no percent.
void StockTickerTest::replies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("price"); // -1: no new quote
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("percent"); // NaN: none
    QTest::addColumn<QString>("logged");
    QTest::newRow("quote") << 200 << chart(110) << 110.0 << 10.0 << 10.0 << QString();
    QTest::newRow("previousClose when chartPreviousClose is missing")
        << 200 << chart(110, "\"previousClose\":88") << 110.0 << 22.0 << 25.0 << QString();
    QTest::newRow("previousClose when chartPreviousClose is null")
        << 200 << chart(110, "\"chartPreviousClose\":null,\"previousClose\":100") << 110.0 << 10.0
        << 10.0 << QString();
    QTest::newRow("previous close 0")
        << 200 << chart(100, "\"chartPreviousClose\":0") << 100.0 << 100.0 << qQNaN() << QString();
    QTest::newRow("404") << 404 << QByteArray("{}") << -1.0 << 0.0 << 0.0
                         << "1 of 1 quotes failed: not found for AAPL";
    QTest::newRow("403") << 403 << QByteArray("{}") << -1.0 << 0.0 << 0.0
                         << "1 of 1 quotes failed: HTTP 403 for AAPL";
    QTest::newRow("empty result") << 200 << QByteArray(R"({"chart":{"result":[]}})") << -1.0 << 0.0
                                  << 0.0 << "1 of 1 quotes failed: unreadable reply for AAPL";
    QTest::newRow("no previous close") << 200 << chart(110, "\"x\":1") << -1.0 << 0.0 << 0.0
                                       << "1 of 1 quotes failed: unreadable reply for AAPL";
    // The first result is valid, but the non-object after it still makes the whole reply
    // unreadable.
    QTest::newRow("result holds a non-object")
        << 200
        << QByteArray(R"({"chart":{"result":[{"meta":{"regularMarketPrice":1,)"
                      R"("chartPreviousClose":1}},3]}})")
        << -1.0 << 0.0 << 0.0 << "1 of 1 quotes failed: unreadable reply for AAPL";
}

void StockTickerTest::replies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(double, price);
    QFETCH(double, change);
    QFETCH(double, percent);
    QFETCH(QString, logged);
    Stocks s;
    QVERIFY(s.f.listening);
    s.serve("AAPL", 50);
    StockTickerManager& m = *s.manager;
    m.addTicker("AAPL");
    // The first quote of 50 is the earlier value that the failing rows must leave in place.
    QTRY_VERIFY(m.quote("AAPL").has_value());

    s.f.server.setResponse(chartPath("AAPL"), LocalHttpServer::Response::json(body, status));
    // Capturing starts after the first quote, so only messages from the refresh under test are
    // compared.
    LogCapture log;
    QVERIFY(s.refresh());
    const StockQuote quote = *m.quote("AAPL");
    if (price < 0) {
        QCOMPARE(quote.price, 50.0); // the earlier quote stays
        QCOMPARE(log.messages("StockTickerManager"), QStringList{logged});
        return;
    }
    QCOMPARE(quote.symbol, QString("AAPL"));
    QCOMPARE(quote.price, price);
    QCOMPARE(quote.change, change);
    QCOMPARE(quote.changePercent.has_value(), !qIsNaN(percent));
    if (quote.changePercent)
        QCOMPARE(*quote.changePercent, percent);
    QVERIFY(log.messages("StockTickerManager").isEmpty());
}

void StockTickerTest::removalDropsTheQuoteAndItsLateReply() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.serve("AAPL", 50);
    StockTickerManager& m = *s.manager;
    m.addTicker("aapl");
    QTRY_VERIFY(m.quote("AAPL").has_value());
    const StockTicker first = m.tickers().first();

    // A slow reply is under way when the symbol goes.
    s.f.server.queueResponse(chartPath("AAPL"),
                             LocalHttpServer::Response::json(chart(77), 200, 200));
    m.refreshQuotes();
    // Waiting for the second request to reach the server makes sure the removal lands while that
    // reply is in flight.
    QTRY_COMPARE(s.f.requestsFor(chartPath("AAPL")).size(), 2);
    m.removeTicker(first);
    QVERIFY(m.tickers().isEmpty());
    QVERIFY(!m.quote("AAPL"));
    QCOMPARE(s.file(), QByteArray("[]"));
    QTest::qWait(400);
    QVERIFY(!m.quote("AAPL")); // its late reply was not kept

    // Added again: a new entry at the end, asked for anew.
    s.now = s.now.addSecs(60);
    m.addTicker("AAPL");
    QVERIFY(m.tickers().first().id != first.id);
    QCOMPARE(m.tickers().first().addedAt, s.now);
    QVERIFY(!m.quote("AAPL"));
    QTRY_COMPARE(m.quote("AAPL")->price, 50.0);
}

// An empty list asks for nothing. Toggling enablement three times must leave the manager stopped
// with one timer, not one per start. Enabled with no watcher, it is started but not refreshing. A
// watcher 30 s after the last refresh arms the timer for the remaining 30 s of the 60 s period.
// After a forced tick the period is back to 60 s. Removing the watcher stops the timer. A watcher
// more than 60 s later refreshes at once.
void StockTickerTest::refreshRunsEverySixtySecondsWhileWatched() {
    Stocks s;
    QVERIFY(s.f.listening);
    StockTickerManager& m = *s.manager;
    // An empty list asks for nothing.
    QVERIFY(s.refresh());
    QVERIFY(s.f.server.requests().isEmpty());

    s.serve("AAPL", 1);
    s.serve("MSFT", 2);
    m.addTicker("AAPL");
    m.addTicker("MSFT");
    QTRY_COMPARE(s.f.server.requests().size(), 2);
    for (int round = 0; round < 3; ++round) {
        m.setIsEnabled(true);
        m.setIsEnabled(false);
    }
    QVERIFY(!m.isStarted());
    QCOMPARE(m.findChildren<QTimer*>().size(), 1);

    // Switched on with nothing on screen: nothing is asked for.
    s.f.server.clearRequests();
    m.setIsEnabled(true);
    QVERIFY(m.isStarted());
    QVERIFY(!m.isRefreshing());
    // A view 30 s after the last refresh: the quotes are fresh enough until
    // it is 60 s old.
    s.now = s.now.addSecs(30);
    m.watchers()->add();
    QVERIFY(m.isRefreshing());
    QVERIFY(m.refreshTimer()->isActive());
    QCOMPARE(m.refreshTimer()->interval(), 30000);
    QTest::qWait(50);
    QVERIFY(s.f.server.requests().isEmpty());

    // A tick asks for every symbol at once; the next comes 60 s later.
    const_cast<QTimer*>(m.refreshTimer())->start(1);
    QTRY_VERIFY(s.f.requestsFor(chartPath("AAPL")).size() >= 1 &&
                s.f.requestsFor(chartPath("MSFT")).size() >= 1);
    QCOMPARE(m.refreshTimer()->interval(), 60000);

    // Off screen nothing runs; a view after more than 60 s refreshes at once.
    m.watchers()->remove();
    QVERIFY(!m.isRefreshing());
    QVERIFY(!m.refreshTimer()->isActive());
    s.f.server.clearRequests();
    s.now = s.now.addSecs(61);
    m.watchers()->add();
    QTRY_VERIFY(s.f.requestsFor(chartPath("AAPL")).size() >= 1 &&
                s.f.requestsFor(chartPath("MSFT")).size() >= 1);
    m.stop();
    QVERIFY(!m.isRefreshing());
}

// Entries read from the file are kept as stored: the lower-case symbol stays lower-case, and both
// rows with the same symbol stay. One request is made and one quote serves both, with the stored
// case kept in the request path.
void StockTickerTest::listFileIsReadOnceAsItStands() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.writeFile(R"([{"id":"6f1d2c3b-4a5e-4f60-8a9b-0c1d2e3f4a5b","symbol":"aapl","name":"Apple",)"
                R"("addedAt":10},{"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5C","symbol":"aapl",)"
                R"("name":"","addedAt":20}])");
    s.f.server.setResponse(chartPath("aapl"), LocalHttpServer::Response::json(chart(5)));
    StockTickerManager& m = s.make();
    QCOMPARE(m.tickers().size(), 2);
    QCOMPARE(m.tickers().first().name, QString("Apple"));
    QCOMPARE(m.tickers().first().symbol, QString("aapl")); // not upper-cased on reading
    QVERIFY(s.refresh());
    QCOMPARE(m.quotes().size(), 1); // both rows share the one quote
    QCOMPARE(s.f.requestsFor(chartPath("aapl")).first().target,
             QByteArray("/v8/finance/chart/aapl?range=1d&interval=1d"));
}

// The first entry has no addedAt, so the whole list is rejected: no tickers are loaded and the
// error is logged. The next write moves the old file aside under a name ending in .unreadable-,
// with its bytes unchanged. It then writes the new list.
void StockTickerTest::unreadableListFileIsMovedAside() {
    Stocks s;
    const QByteArray old = R"([{"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5B","symbol":"AAPL",)"
                           R"("name":""},{"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5C",)"
                           R"("symbol":"MSFT","name":"","addedAt":1}])";
    s.writeFile(old);
    LogCapture log;
    StockTickerManager& m = s.make();
    QVERIFY(m.tickers().isEmpty());
    QVERIFY(log.contains("Failed to load stock tickers: The data couldn't be read because it "
                         "isn't in the correct format."));
    m.addTicker("IBM");
    QVERIFY(s.file().contains("IBM"));
    const QStringList aside = QDir(QFileInfo(s.path).absolutePath())
                                  .entryList({QFileInfo(s.path).fileName() + ".unreadable-*"});
    QCOMPARE(aside.size(), 1);
    QFile kept(QFileInfo(s.path).absoluteDir().filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
}

// The list cannot be moved aside at start (its folder takes no changes): a
// symbol added meanwhile waits, and is written only after the list is moved.
void StockTickerTest::unreadableListFileWaitsUntilMovedAside() {
    Stocks s;
    QTemporaryDir dir;
    // The list lives in its own temporary folder under the manager's file name, so only that
    // folder is made read-only.
    s.path = dir.filePath(StockTickerManager::fileName);
    const QByteArray old = R"([{"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5B","symbol":"AAPL"}])";
    s.writeFile(old);
    auto folder = std::make_unique<ReadOnlyFolder>(dir.path());
    if (!folder->holds())
        QSKIP("the folder cannot be made read-only here");
    StockTickerManager& m = s.make();
    m.addTicker("IBM");
    StoreWriter* writer = m.storeWriter();
    // The check is given the writer, the list's path, the read-only folder and the old bytes; if
    // it failed, the file checks below are skipped.
    checkHeldUntilSetAside(*writer, s.path, *folder, old);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(s.file().contains("IBM"));
    // Once moved aside, the old entries are not merged: only the symbol added meanwhile is
    // written.
    QVERIFY(!s.file().contains("AAPL"));
}

// With the server closed, adding logs one failure and enabling with a watcher logs a second one.
// No retry follows within 300 ms, and the single timer waits its full 60 s. No quote ever appears.
void StockTickerTest::offlineWaitsForItsOwnInterval() {
    Stocks s;
    s.f.server.close();
    StockTickerManager& m = *s.manager;
    LogCapture log;
    m.addTicker("AAPL");
    QTRY_COMPARE(log.messages("StockTickerManager").size(), 1);
    m.watchers()->add();
    m.setIsEnabled(true);
    QTRY_COMPARE(log.messages("StockTickerManager").size(), 2);
    QTest::qWait(300);
    QCOMPARE(log.messages("StockTickerManager").size(), 2); // nothing retried in between
    QVERIFY(log.messages("StockTickerManager").first().startsWith("1 of 1 quotes failed: "));
    QVERIFY(log.messages("StockTickerManager").first().endsWith(" for AAPL"));
    QCOMPARE(m.findChildren<QTimer*>().size(), 1);
    QCOMPARE(m.refreshTimer()->interval(), 60000);
    QVERIFY(!m.quote("AAPL"));
}

// Symbols whose index ends in 3 get the empty body and count as unreadable, and those ending in 7
// get 404 and count as not found. That is 6 of each, so 12 of 60 fail. The log names the first
// three of each kind and counts the rest.
void StockTickerTest::manySymbolsGoOutAFewAtATime() {
    Stocks s;
    QVERIFY(s.f.listening);
    // Sixty symbols; every tenth answers 404 and every tenth another one
    // unreadably. Each reply is held back a little, so requests overlap.
    constexpr int count = 60;
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        const QString symbol = QStringLiteral("S%1").arg(i);
        list += QByteArray(i ? "," : "") + R"({"id":")" +
                QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + R"(","symbol":")" +
                symbol.toLatin1() + R"(","name":"","addedAt":0})";
        const QByteArray body = i % 10 == 3 ? "{}" : chart(i);
        const int status = i % 10 == 7 ? 404 : 200;
        s.f.server.setResponse(chartPath(symbol),
                               LocalHttpServer::Response::json(body, status, 20));
    }
    s.writeFile(list + "]");
    StockTickerManager& m = s.make();
    QCOMPARE(m.tickers().size(), count);

    LogCapture log;
    int done = 0;
    // A second refreshQuotes and a refreshTick started during the run join it: each symbol is
    // requested once, 60 in all, and both callbacks run.
    m.refreshQuotes([&done] { ++done; });
    // Refreshes asked for meanwhile join the one under way.
    QTRY_VERIFY(s.f.server.requests().size() >= 8);
    m.refreshQuotes([&done] { ++done; });
    m.refreshTick();
    QTRY_COMPARE(done, 2);
    QCOMPARE(s.f.server.requests().size(), count);
    // The most requests waiting at once must stay within maxRequestsUnderWay and reach at least 2,
    // so requests both overlap and are limited.
    QVERIFY2(s.f.server.mostWaitingRequests() <= StockTickerManager::maxRequestsUnderWay,
             QByteArray::number(s.f.server.mostWaitingRequests()));
    QVERIFY(s.f.server.mostWaitingRequests() >= 2);
    for (int i = 0; i < count; ++i) {
        const std::optional<StockQuote> quote = m.quote(QStringLiteral("S%1").arg(i));
        QCOMPARE(quote.has_value(), i % 10 != 3 && i % 10 != 7);
        if (quote)
            QCOMPARE(quote->price, double(i));
    }
    QCOMPARE(log.messages("StockTickerManager"),
             QStringList{"12 of 60 quotes failed: unreadable reply for S3, S13, S23 and 3 more; "
                         "not found for S7, S17, S27 and 3 more"});

    // A stop sends nothing more, and what was under way is dropped.
    s.f.server.clearRequests();
    // Replies are held back by 500 so the stop lands while the first batch is still waiting.
    for (int i = 0; i < count; ++i)
        s.f.server.setResponse(chartPath(QStringLiteral("S%1").arg(i)),
                               LocalHttpServer::Response::json(chart(1000), 200, 500));
    QSignalSpy received(&s.f.server, &LocalHttpServer::requestReceived);
    bool stopped = false;
    m.refreshQuotes([&stopped] { stopped = true; });
    QVERIFY(received.wait());
    m.stop();
    QTRY_VERIFY(stopped);
    // Only the first batch was sent, and its dropped replies left S0's earlier price of 0 rather
    // than 1000; the callback still ran.
    QCOMPARE(s.f.server.requests().size(), StockTickerManager::maxRequestsUnderWay);
    QCOMPARE(m.quote("S0")->price, 0.0);
}

// A 404 carrying the service's error body marks the symbol as not found and emits quotesChanged,
// but gives no quote. A valid symbol added next is not marked.
void StockTickerTest::unknownSymbolIsNotFoundAndLoggedOnce() {
    Stocks s;
    QVERIFY(s.f.listening);
    // The service's answer for a symbol it does not know.
    s.f.server.setResponse(chartPath("XYZQ"),
                           LocalHttpServer::Response::json(
                               R"({"chart":{"result":null,"error":{"code":"Not Found",)"
                               R"("description":"No data found, symbol may be delisted"}}})",
                               404));
    s.serve("AAPL", 120);
    StockTickerManager& m = *s.manager;
    LogCapture log;
    QSignalSpy quotes(&m, &StockTickerManager::quotesChanged);
    m.addTicker("XYZQ");
    QTRY_VERIFY(m.isNotFound("XYZQ"));
    QVERIFY(!quotes.isEmpty());
    QVERIFY(!m.quote("XYZQ"));
    m.addTicker("AAPL");
    QTRY_VERIFY(m.quote("AAPL").has_value());
    QVERIFY(!m.isNotFound("AAPL"));

    // Every minute it is asked again, but said once.
    m.refreshTick();
    QVERIFY(s.refresh());
    // The minute's tick and the refresh both ask for XYZQ again, yet the failure is logged only
    // once.
    QCOMPARE(log.messages("StockTickerManager"),
             QStringList{"1 of 1 quotes failed: not found for XYZQ"});
    QVERIFY(m.isNotFound("XYZQ"));

    // A quote clears the mark; so does removing the symbol.
    s.serve("XYZQ", 3);
    QVERIFY(s.refresh());
    QVERIFY(!m.isNotFound("XYZQ"));
    QVERIFY(m.quote("XYZQ").has_value());
    s.f.server.setResponse(chartPath("XYZQ"), LocalHttpServer::Response::json("{}", 404));
    QVERIFY(s.refresh());
    QVERIFY(m.isNotFound("XYZQ"));
    m.removeTicker(m.tickers().first());
    QVERIFY(m.notFoundSymbols().isEmpty());
}

TARVELO_TEST_MAIN(StockTickerTest)
#include "tst_stockticker.moc"
