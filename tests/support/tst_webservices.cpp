#include "harness/WebTestFixture.h"
#include "support/BoundedFetch.h"

#include <QSignalSpy>
#include <QTimer>

#include <optional>

namespace {

// Sends one request and waits for its reply.
BoundedFetch::Reply fetch(WebTestFixture& f, const QUrl& url, qint64 limit = 1000,
                          int timeLimitMs = BoundedFetch::totalTimeoutMs,
                          int idleTimeoutMs = BoundedFetch::transferTimeoutMs) {
    QObject context;
    std::optional<BoundedFetch::Reply> received;
    BoundedFetch::Request request;
    request.url = url;
    request.headers = {{"X-Probe", "1"}};
    request.limit = limit;
    request.timeLimitMs = timeLimitMs;
    request.idleTimeoutMs = idleTimeoutMs;
    BoundedFetch::get(&f.network, request, &context,
                      [&received](const BoundedFetch::Reply& r) { received = r; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 5000); }();
    return received.value_or(BoundedFetch::Reply{});
}

} // namespace

class WebServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replyCarriesStatusAndBodyWhateverTheStatus_data();
    void replyCarriesStatusAndBodyWhateverTheStatus();
    void failuresCarryNoStatus_data();
    void failuresCarryNoStatus();
    void timeLimits_data();
    void timeLimits();
    void acceptableAddresses_data();
    void acceptableAddresses();
    void addressSettingIsReadAtEachRequest();
    void pathsStayOnTheServiceHost();
    void moveAsideKeepsAnUnreadableSetting();
};

void WebServicesTest::replyCarriesStatusAndBodyWhateverTheStatus_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("ok") << 200;
    QTest::newRow("not found") << 404;
    QTest::newRow("bad request") << 400;
    QTest::newRow("teapot") << 418;
    QTest::newRow("server error") << 500;
}

void WebServicesTest::replyCarriesStatusAndBodyWhateverTheStatus() {
    QFETCH(int, status);
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse("/thing", LocalHttpServer::Response::json("{\"a\":1}", status));
    const BoundedFetch::Reply reply = fetch(f, f.server.url("/thing?x=1"));
    QCOMPARE(reply.status, std::optional<int>(status));
    QCOMPARE(reply.body, QByteArray("{\"a\":1}"));
    QVERIFY(reply.error.isEmpty());
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(f.server.requests().first().target, QByteArray("/thing?x=1"));
    QCOMPARE(f.server.requests().first().header("X-Probe"), QByteArray("1"));
}

void WebServicesTest::failuresCarryNoStatus_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeLimitMs");
    QTest::newRow("body over the limit") << "/large" << 30000;
    QTest::newRow("redirect to a plain address") << "/redirect" << 30000;
    QTest::newRow("server never answers") << "/silent" << 300;
    QTest::newRow("endless trickle") << "/trickle" << 300;
    QTest::newRow("connection dropped") << "/dropped" << 30000;
}

void WebServicesTest::failuresCarryNoStatus() {
    QFETCH(QString, path);
    QFETCH(int, timeLimitMs);
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse("/large", {200, {}, QByteArray(1001, 'x')});
    f.server.setResponse("/redirect",
                         {302, {{"Location", f.server.url("/thing").toEncoded()}}, {}});
    f.server.setResponse("/thing", {200, {}, "followed"});
    f.server.setResponse("/silent", {200, {}, "late", 60000});
    LocalHttpServer::Response trickle{200, {}, QByteArray(900, 't')};
    trickle.trickleIntervalMs = 20;
    f.server.setResponse("/trickle", trickle);
    f.server.setResponse("/dropped", {200, {}, "never sent", 50});
    if (path == "/dropped") {
        // The server goes away while the reply is held back.
        connect(&f.server, &LocalHttpServer::requestReceived, &f.server,
                [&f] { QTimer::singleShot(10, &f.server, [&f] { f.server.close(); }); });
    }
    QElapsedTimer clock;
    clock.start();
    const BoundedFetch::Reply reply = fetch(f, f.server.url(path), 1000, timeLimitMs);
    QVERIFY(!reply.answered());
    QVERIFY(!reply.error.isEmpty());
    QVERIFY(reply.body.isEmpty());
    QVERIFY2(clock.elapsed() < 4000, "nothing waits for the server beyond the time limit");
    // A refused redirect is not followed.
    QVERIFY(f.requestsFor("/thing").isEmpty());
}

void WebServicesTest::timeLimits_data() {
    QTest::addColumn<int>("delayMs"); // before the server answers; -1: it trickles
    QTest::addColumn<int>("idleMs");  // the request's idle limit
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<bool>("answered");
    // A request may wait longer than the usual idle limit for a slow service.
    QTest::newRow("slow answer within the idle limit") << 400 << 2000 << 3000 << true;
    QTest::newRow("silent past the idle limit") << 60000 << 200 << 5000 << false;
    QTest::newRow("trickle past the time limit") << -1 << 5000 << 300 << false;
}

void WebServicesTest::timeLimits() {
    QFETCH(int, delayMs);
    QFETCH(int, idleMs);
    QFETCH(int, timeLimitMs);
    QFETCH(bool, answered);
    WebTestFixture f;
    QVERIFY(f.listening);
    LocalHttpServer::Response response{200, {}, QByteArray(900, 't')};
    if (delayMs < 0)
        response.trickleIntervalMs = 20;
    else
        response.delayMs = delayMs;
    f.server.setResponse("/slow", response);
    QElapsedTimer clock;
    clock.start();
    const BoundedFetch::Reply reply = fetch(f, f.server.url("/slow"), 1000, timeLimitMs, idleMs);
    QCOMPARE(reply.answered(), answered);
    if (answered) {
        QCOMPARE(reply.body.size(), 900);
        return;
    }
    // Cut as a timeout, whichever limit did it, and said so.
    QCOMPARE(reply.error, QString("The request timed out."));
    QVERIFY(clock.elapsed() < 4000);
}

void WebServicesTest::acceptableAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("problem"); // empty: taken
    const QString path = "has a path (only scheme, host and port are taken)";
    QTest::newRow("https") << "https://api.example.org" << QString();
    QTest::newRow("https with port and slash") << "https://api.example.org:8443/" << QString();
    QTest::newRow("http to this machine") << "http://127.0.0.1:8080" << QString();
    QTest::newRow("http to localhost") << "http://localhost:8080" << QString();
    QTest::newRow("http to this machine with a path") << "http://127.0.0.1:8080/v1" << path;
    QTest::newRow("http elsewhere") << "http://api.example.org"
                                    << "plain http to another machine";
    QTest::newRow("http elsewhere with a path") << "http://api.example.org/v1"
                                                << "plain http to another machine; " + path;
    QTest::newRow("with a path and a query")
        << "https://api.example.org/v1?key=1" << path + "; has a query";
    QTest::newRow("with a fragment") << "https://api.example.org#top"
                                     << "has a fragment";
    QTest::newRow("with user info") << "https://me:secret@api.example.org"
                                    << "has a user name or password";
    QTest::newRow("other scheme") << "ftp://api.example.org"
                                  << "neither https nor http";
    QTest::newRow("no host") << "https://"
                             << "has no host";
    QTest::newRow("not an address") << "weather"
                                    << "not a valid address";
}

void WebServicesTest::acceptableAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, problem);
    QCOMPARE(WebServices::addressProblem(address), problem);
    QCOMPARE(WebServices::isAcceptableAddress(address), problem.isEmpty());
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    WebServices services(&defaults, nullptr);
    defaults.setString(WebServices::addressKey(WebServices::Service::quotes), address);
    LogCapture log;
    const QString used = services.address(WebServices::Service::quotes);
    if (problem.isEmpty()) {
        QVERIFY(address.startsWith(used) && !used.endsWith('/'));
        QVERIFY(log.messages("WebServices").isEmpty());
        return;
    }
    QCOMPARE(used, WebServices::defaultAddress(WebServices::Service::quotes));
    // The log names the real reason, and never the address itself.
    QCOMPARE(log.messages("WebServices"),
             QStringList{"Ignoring the address in quoteServiceAddress: " + problem});
    QVERIFY(!log.messages().join('\n').contains("secret"));
    // Once per reason: the next request logs nothing new.
    services.address(WebServices::Service::quotes);
    QCOMPARE(log.messages("WebServices").size(), 1);
}

void WebServicesTest::addressSettingIsReadAtEachRequest() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    WebServices services(&defaults, nullptr);
    using S = WebServices::Service;
    QCOMPARE(services.url(S::forecast, "/v1/forecast?a=1"),
             QUrl("https://api.open-meteo.com/v1/forecast?a=1"));
    QCOMPARE(services.url(S::geocoding, "/v1/search").host(),
             QString("geocoding-api.open-meteo.com"));
    QCOMPARE(services.url(S::quotes, "/v8").host(), QString("query1.finance.yahoo.com"));
    QCOMPARE(services.url(S::reverseGeocoding, "/reverse").host(),
             QString("nominatim.openstreetmap.org"));
    defaults.setString(WebServices::addressKey(S::forecast), "http://127.0.0.1:4242");
    QCOMPARE(services.url(S::forecast, "/v1/forecast"), QUrl("http://127.0.0.1:4242/v1/forecast"));
}

void WebServicesTest::pathsStayOnTheServiceHost() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    WebServices services(&defaults, nullptr);
    using S = WebServices::Service;
    // Whatever follows the address, the request goes to the service's host or nowhere.
    QVERIFY(!services.url(S::quotes, "@evil.example/x").isValid());
    QVERIFY(!services.url(S::quotes, ".evil.example/x").isValid());
    QVERIFY(!services.url(S::quotes, "").isValid());
    const QUrl ok = services.url(S::quotes, "/v8/finance/chart/A%2FB?range=1d");
    QCOMPARE(ok.host(), QString("query1.finance.yahoo.com"));
    QCOMPARE(ok.toEncoded(),
             QByteArray("https://query1.finance.yahoo.com/v8/finance/chart/A%2FB?range=1d"));
}

void WebServicesTest::moveAsideKeepsAnUnreadableSetting() {
    const QString path = testEnvironment().freshSettingsPath();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"list\": [1, 2], \"other\": true}");
    }
    UserDefaults defaults(path);
    QVERIFY(defaults.contains("list"));
    QVERIFY(!defaults.object("list").isValid()); // not a value this program reads
    QSignalSpy changed(&defaults, &UserDefaults::changed);
    LogCapture log;
    const QString aside = defaults.moveAside("list");
    QVERIFY(aside.startsWith("list.unreadable-"));
    QVERIFY(!defaults.contains("list"));
    QVERIFY(defaults.contains(aside));
    QCOMPARE(defaults.moveAside("list"), QString());
    QVERIFY(log.messages("UserDefaults").first().startsWith("Moved unreadable setting list aside"));
    defaults.sync();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("[1, 2]")); // kept exactly as it stood
}

TARVELO_TEST_MAIN(WebServicesTest)
#include "tst_webservices.moc"
