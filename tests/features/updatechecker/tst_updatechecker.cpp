/*
 * Tests the update checker against a local HTTP server. init gives each test a fresh listening
 * server and a proxy-free network manager, and cleanup destroys them again. The version comparison
 * and download-link rules are checked directly through table-driven tests. The other tests give
 * the server manifest responses, run checks through runCheck and then inspect the published state,
 * the signals, the captured log lines and the requests the server received. checkerWithUpdate
 * provides a checker that has already published 2.0.0, so failure cases can show that the earlier
 * result is kept.
 */
#include "features/updatechecker/UpdateChecker.h"

#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// Path of the manifest under the update site. Responses are registered under it, and the server
// sees it as the request target.
const QString kManifest = QStringLiteral("/tarvelo.json");

// The pieces are spliced into the JSON text unescaped, so callers pass JSON source text:
// manifest("2.0\\n") carries a JSON \n escape. With its defaults, manifest("2.0.0") gives
// {"version":"2.0.0","build":"42","url":"/files/tarvelo.zip","notes":"Fixes"}.
QByteArray manifest(const QByteArray& version, const QByteArray& url = "/files/tarvelo.zip",
                    const QByteArray& notes = "Fixes") {
    return "{\"version\":\"" + version + "\",\"build\":\"42\",\"url\":\"" + url +
           "\",\"notes\":\"" + notes + "\"}";
}

} // namespace

class UpdateCheckerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void isNewerVersion_data();
    void isNewerVersion();
    void resolveDownloadURL_data();
    void resolveDownloadURL();

    void newerManifestPublishesUpdate();
    void newerVersionIsPublishedAsItReads_data();
    void newerVersionIsPublishedAsItReads();
    void notNewerManifestClearsEarlierUpdate_data();
    void notNewerManifestClearsEarlierUpdate();
    void failedCheckKeepsEarlierOutcome_data();
    void failedCheckKeepsEarlierOutcome();
    void connectionRefusedKeepsEarlierOutcome();
    void endlessManifestIsCutOff();
    void outcomeSaysHowTheLastCheckEnded();
    void unacceptableSiteIsNotFetched_data();
    void unacceptableSiteIsNotFetched();
    void downloadLinkFromServer_data();
    void downloadLinkFromServer();
    void overlappingChecksEndWithTheLastToFinish_data();
    void overlappingChecksEndWithTheLastToFinish();
    void startTwiceArmsOneDailyTimer();
    void checkerGoneBeforeTheAnswer();

private:
    // Runs one check and waits for its end.
    void runCheck(UpdateChecker& checker);
    // A checker that has already published the update 2.0.0.
    std::unique_ptr<UpdateChecker> checkerWithUpdate();

    // Recreated for every test by init, so responses and recorded requests never leak from one
    // test into the next.
    std::unique_ptr<LocalHttpServer> m_server;
    // Handed to each checker as a raw pointer, so it must outlive any checker a test creates.
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// Runs before every test. If the server cannot listen, the test stops here. With NoProxy, requests
// to the loopback address go straight to the local server rather than through any system proxy.
void UpdateCheckerTest::init() {
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setProxy(QNetworkProxy::NoProxy);
}

// Tears down in the reverse order of init: the network manager goes first, then the server it
// talks to.
void UpdateCheckerTest::cleanup() {
    m_network.reset();
    m_server.reset();
}

// check takes a completion callback. isChecking must already be true when check returns, and
// QTRY_COMPARE spins the event loop until the callback has run exactly once, after which
// isChecking must be false again.
void UpdateCheckerTest::runCheck(UpdateChecker& checker) {
    int finished = 0;
    checker.check([&finished] { ++finished; });
    QVERIFY(checker.isChecking());
    QTRY_COMPARE(finished, 1);
    QVERIFY(!checker.isChecking());
}

// The manifest is queued rather than set, so this answer is used up by this check and whatever a
// test queues next answers the following check.
std::unique_ptr<UpdateChecker> UpdateCheckerTest::checkerWithUpdate() {
    auto checker = std::make_unique<UpdateChecker>(m_network.get());
    checker->setUpdateSite(m_server->baseAddress());
    m_server->queueResponse(kManifest, LocalHttpServer::Response::json(manifest("2.0.0")));
    runCheck(*checker);
    return checker;
}

// Versions compare piece by piece as numbers, not as text: 1.0.10 beats 1.0.6 because 10 > 6, even
// though "10" sorts before "6" as a string. The current version is 1.0.6 unless a row gives
// another.
void UpdateCheckerTest::isNewerVersion_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    const QString current = QStringLiteral("1.0.6");
    QTest::newRow("1.0.7") << "1.0.7" << current << true;
    QTest::newRow("1.1") << "1.1" << current << true;
    QTest::newRow("2") << "2" << current << true;
    QTest::newRow("1.0.6.1") << "1.0.6.1" << current << true;
    QTest::newRow("1.0.10 numeric") << "1.0.10" << current << true;
    QTest::newRow("equal") << "1.0.6" << current << false;
    // A trailing .0 piece does not make the candidate newer than the same numbers without it.
    QTest::newRow("trailing zero") << "1.0.6.0" << current << false;
    // A malformed piece makes the whole string no version, so "1..7" is not read as 1.0.7.
    QTest::newRow("empty piece") << "1..7" << current << false;
    QTest::newRow("1.0.5") << "1.0.5" << current << false;
    QTest::newRow("0.9.9") << "0.9.9" << current << false;
    // A pre-release or build suffix is not compared: the numbers before it are.
    QTest::newRow("pre-release") << "1.0.6-beta" << current << false;
    // The 7 belongs to the rc suffix and is ignored, leaving 1.0, which is below 1.0.6.
    QTest::newRow("dotted pre-release") << "1.0-rc.7" << current << false;
    QTest::newRow("numbers before a pre-release") << "1.2.3-beta"
                                                  << "1.2.2" << true;
    // Only 2.0 is compared against 2.0.4, so the build number 5 cannot make it newer.
    QTest::newRow("numbers before a build") << "2.0+build.5"
                                            << "2.0.4" << false;
    QTest::newRow("leading v") << "v1.1" << current << true;
    QTest::newRow("empty") << "" << current << false;
    // Not a version: never newer.
    QTest::newRow("plus sign") << "1.0.+7" << current << false;
    QTest::newRow("negative piece") << "1.0.6.-1" << current << false;
    QTest::newRow("space in a piece") << "1.0. 7" << current << false;
    // A piece too large to hold makes the candidate no version at all, so the answer is false
    // rather than a huge number winning.
    QTest::newRow("out of range") << "1.0.6.99999999999999999999" << current << false;
    // These two rows pin the limit: 18446744073709551615, the largest unsigned 64-bit value, is
    // accepted, and one more is rejected.
    QTest::newRow("just past the largest piece") << "1.0.18446744073709551616" << current << false;
    QTest::newRow("largest piece") << "1.0.18446744073709551615" << current << true;
    // An unreadable current version means no candidate can be newer, even 2.0.
    QTest::newRow("current not a version") << "2.0"
                                           << "x" << false;
    QTest::newRow("both empty") << "."
                                << "" << false;
    // Missing pieces on the candidate side do not win: 1.0.6 is not newer than 1.0.6.1.
    QTest::newRow("longer current") << "1.0.6"
                                    << "1.0.6.1" << false;
}

void UpdateCheckerTest::isNewerVersion() {
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(UpdateChecker::isNewerVersion(candidate, current), newer);
}

void UpdateCheckerTest::resolveDownloadURL_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected"); // empty: no download address
    const QString site = QStringLiteral("https://tarvelo.app");
    QTest::newRow("relative") << "x.dmg"
                              << "https://tarvelo.app/x.dmg";
    QTest::newRow("leading slash") << "/x.dmg"
                                   << "https://tarvelo.app//x.dmg";
    QTest::newRow("empty") << ""
                           << "https://tarvelo.app/";
    QTest::newRow("upper-case scheme") << "HTTPS://tarvelo.app/x.dmg"
                                       << "https://tarvelo.app/x.dmg";
    QTest::newRow("upper-case host") << "https://TARVELO.APP/x.dmg"
                                     << "https://tarvelo.app/x.dmg";
    // Writing out 443, the https default, still counts as the same port. The link is kept as
    // written.
    QTest::newRow("explicit default port") << "https://tarvelo.app:443/x"
                                           << "https://tarvelo.app:443/x";
    QTest::newRow("other host") << "https://downloads.example/x.dmg"
                                << "";
    // The host is the part after '@', evil.example, so the link is refused.
    QTest::newRow("user info host") << "https://tarvelo.app@evil.example/x"
                                    << "";
    QTest::newRow("plain http") << "http://tarvelo.app/x.dmg"
                                << "";
    QTest::newRow("other port") << "https://tarvelo.app:8443/x.dmg"
                                << "";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("http-like scheme") << "httpx://tarvelo.app/x"
                                      << "";
    // A non-numeric port makes the link unparseable, and no address results.
    QTest::newRow("not a URL") << "https://tarvelo.app:port/x"
                               << "";
}

// resolveDownloadURL returns an optional URL. When a refusal was expected, the failure message
// shows the address that was resolved anyway.
void UpdateCheckerTest::resolveDownloadURL() {
    QFETCH(QString, link);
    QFETCH(QString, expected);
    const auto url = UpdateChecker::resolveDownloadURL(link, QStringLiteral("https://tarvelo.app"));
    if (expected.isEmpty()) {
        QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
    } else {
        QVERIFY(url);
        QCOMPARE(*url, QUrl(expected));
    }
}

// A standing response is used here. The manifest has its members in a different order, an extra
// member and HTML in its notes; the notes must be published as sent, tags included.
void UpdateCheckerTest::newerManifestPublishesUpdate() {
    LogCapture logs;
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(m_server->baseAddress());
    m_server->setResponse(kManifest, LocalHttpServer::Response::json(
                                         R"({"notes":"Line one\nA <b>bold</b> claim","extra":[1],)"
                                         R"("url":"/files/t.zip","build":"7","version":"1.0.7"})"));
    // The spies are created before the check so they record both transitions of isChecking and the
    // single availability change.
    QSignalSpy checking(&checker, &UpdateChecker::isCheckingChanged);
    QSignalSpy available(&checker, &UpdateChecker::updateAvailableChanged);
    // Before any check has run, the outcome is none.
    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::none);

    runCheck(checker);

    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::completed);
    QVERIFY(checker.updateAvailable());
    QCOMPARE(checker.latestVersion(), std::optional<QString>(QStringLiteral("1.0.7")));
    QCOMPARE(checker.releaseNotes(),
             std::optional<QString>(QStringLiteral("Line one\nA <b>bold</b> claim")));
    // "/files/t.zip" is appended after the site's slash, which gives the double slash also seen in
    // the leading-slash row of resolveDownloadURL.
    QCOMPARE(checker.downloadURL(), std::optional<QUrl>(m_server->url("//files/t.zip")));
    QCOMPARE(checking.size(), 2);
    QCOMPARE(checking.at(0).at(0).toBool(), true);
    QCOMPARE(checking.at(1).at(0).toBool(), false);
    QCOMPARE(available.size(), 1);
    QCOMPARE(logs.messages(QStringLiteral("UpdateChecker")),
             QStringList{QStringLiteral("Update available: v1.0.7")});

    // Exactly one GET reaches the server for one check.
    QCOMPARE(m_server->requests().size(), 1);
    const LocalHttpServer::Request& request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/tarvelo.json"));
    // The manifest is always loaded from the server, never from a cache.
    QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
}

// A leading v or V is dropped from the published version; any pre-release or build suffix is kept
// as sent.
void UpdateCheckerTest::newerVersionIsPublishedAsItReads_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("published");
    QTest::newRow("three pieces") << QByteArray("99.0.0") << "99.0.0";
    QTest::newRow("leading v") << QByteArray("v99.0") << "99.0";
    QTest::newRow("leading V") << QByteArray("V2.1") << "2.1";
    QTest::newRow("pre-release") << QByteArray("1.0.7-rc.1") << "1.0.7-rc.1";
    QTest::newRow("build") << QByteArray("v1.0.7+build.5") << "1.0.7+build.5";
}

// The log line puts "v" back in front of the published text, so "v99.0" is logged as "Update
// available: v99.0", never "vv99.0".
void UpdateCheckerTest::newerVersionIsPublishedAsItReads() {
    QFETCH(QByteArray, version);
    QFETCH(QString, published);
    LogCapture logs;
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(m_server->baseAddress());
    m_server->setResponse(kManifest, LocalHttpServer::Response::json(manifest(version)));

    runCheck(checker);

    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::completed);
    QVERIFY(checker.updateAvailable());
    QCOMPARE(checker.latestVersion(), std::optional<QString>(published));
    QCOMPARE(logs.messages(QStringLiteral("UpdateChecker")),
             QStringList{QStringLiteral("Update available: v") + published});
}

// Every row reads as 1.0.6 or lower, so none is newer than the app's 1.0.6.
void UpdateCheckerTest::notNewerManifestClearsEarlierUpdate_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("same") << QByteArray("1.0.6");
    QTest::newRow("older") << QByteArray("1.0.5");
    QTest::newRow("same, leading v") << QByteArray("v1.0.6");
    // A pre-release is read as the numbers before it.
    QTest::newRow("pre-release") << QByteArray("1.0.6-beta");
    QTest::newRow("pre-release with a number") << QByteArray("1.0-rc.7");
}

// The log capture starts after checkerWithUpdate, so only this second check's line is compared. A
// completed check that finds nothing newer clears all four published values instead of keeping the
// 2.0.0 ones.
void UpdateCheckerTest::notNewerManifestClearsEarlierUpdate() {
    QFETCH(QByteArray, version);
    auto checker = checkerWithUpdate();
    QVERIFY(checker->updateAvailable());
    QVERIFY(checker->downloadURL());
    LogCapture logs;
    m_server->queueResponse(kManifest, LocalHttpServer::Response::json(manifest(version)));

    runCheck(*checker);

    QVERIFY(!checker->updateAvailable());
    QVERIFY(!checker->latestVersion());
    QVERIFY(!checker->releaseNotes());
    QVERIFY(!checker->downloadURL());
    QCOMPARE(checker->lastCheckOutcome(), UpdateChecker::CheckOutcome::completed);
    QCOMPARE(logs.messages(QStringLiteral("UpdateChecker")),
             QStringList{QStringLiteral("App is up to date (v1.0.6)")});
}

// A status other than 200 fails even when the body is a valid newer manifest. With status 200, a
// missing member, a number where text is expected, null, a top-level array or a body that is not
// JSON each fails the decode.
void UpdateCheckerTest::failedCheckKeepsEarlierOutcome_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logLine"); // the one log line, or its prefix when it ends in ": "
    const QString non200 = QStringLiteral("Manifest fetch failed with non-200 status");
    const QString failed = QStringLiteral("Update check failed: ");
    QTest::newRow("404 with a valid body") << 404 << manifest("9.0.0") << non200;
    QTest::newRow("500") << 500 << QByteArray() << non200;
    QTest::newRow("204 empty") << 204 << QByteArray() << non200;
    QTest::newRow("missing build")
        << 200 << QByteArray(R"({"version":"9.0.0","url":"x","notes":"n"})") << failed;
    QTest::newRow("build is a number")
        << 200 << QByteArray(R"({"version":"9.0.0","build":7,"url":"x","notes":"n"})") << failed;
    QTest::newRow("version is null")
        << 200 << QByteArray(R"({"version":null,"build":"7","url":"x","notes":"n"})") << failed;
    QTest::newRow("array") << 200 << QByteArray("[" + manifest("9.0.0") + "]") << failed;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>moved</html>") << failed;
    QTest::newRow("empty body") << 200 << QByteArray() << failed;
    // A version with no number in it says nothing about being newer.
    QTest::newRow("empty version")
        << 200 << manifest("") << failed + "The manifest version \"\" is not a version number";
    QTest::newRow("version v") << 200 << manifest("v")
                               << failed + "The manifest version \"v\" is not a version number";
    QTest::newRow("version beta") << 200 << manifest("beta")
                                  << failed +
                                         "The manifest version \"beta\" is not a version number";
    // Long manifest text is shortened for the log: 500 x's are logged as the first 64 followed by
    // "...".
    QTest::newRow("long version") << 200 << manifest(QByteArray(500, 'x'))
                                  << failed + "The manifest version \"" + QString(64, u'x') +
                                         "...\" is not a version number";
    // Anything but numbers (and a sane suffix) is not a version, numbers in
    // it or not; the site's text is quoted on one line.
    const auto notAVersion = [&failed](const QString& quoted) {
        return failed + "The manifest version \"" + quoted + "\" is not a version number";
    };
    QTest::newRow("space after v") << 200 << manifest("v 2.0") << notAVersion("v 2.0");
    QTest::newRow("piece too large")
        << 200 << manifest("99999999999999999999.0") << notAVersion("99999999999999999999.0");
    QTest::newRow("word before a number") << 200 << manifest("beta.2") << notAVersion("beta.2");
    QTest::newRow("empty piece") << 200 << manifest("1..2") << notAVersion("1..2");
    QTest::newRow("empty suffix") << 200 << manifest("1.0-") << notAVersion("1.0-");
    // The JSON escape decodes to a real newline. The log writes it back as \n, so the line stays a
    // single line.
    QTest::newRow("trailing newline") << 200 << manifest("2.0\\n") << notAVersion("2.0\\n");
    QTest::newRow("control characters")
        << 200 << manifest("2\\t\\u0007\\u2028\\\\0") << notAVersion("2\\t\\x07\\u{2028}\\\\0");
}

// The earlier 2.0.0 result stays published. The server notices the closed transfer only after the
// check has ended, hence the QTRY wait.
void UpdateCheckerTest::endlessManifestIsCutOff() {
    // A site that never stops sending: the check ends at the manifest's size
    // limit, the transfer is closed, and nothing is published.
    auto checker = checkerWithUpdate();
    LocalHttpServer::Response endless = LocalHttpServer::Response::json(manifest("9.0.0"));
    endless.endless = true;
    m_server->queueResponse(kManifest, endless);
    LogCapture logs;

    runCheck(*checker);

    QCOMPARE(checker->latestVersion(), std::optional<QString>("2.0.0"));
    QTRY_COMPARE(m_server->endlessRepliesClosed().size(), 1);
    // The byte count the server sent before the close must stay under manifestSizeLimit plus 32
    // MiB (33554432 bytes).
    QVERIFY(m_server->endlessRepliesClosed().first() <
            UpdateChecker::manifestSizeLimit + 32 * 1024 * 1024);
    const QStringList lines = logs.messages(QStringLiteral("UpdateChecker"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("Update check failed: "), qPrintable(lines.first()));
}

// The four published values are captured as a tuple before the failing check and compared as one
// after it, so any change to any of them fails the test.
void UpdateCheckerTest::failedCheckKeepsEarlierOutcome() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logLine);
    auto checker = checkerWithUpdate();
    QVERIFY(checker->updateAvailable());
    const auto before = std::make_tuple(checker->updateAvailable(), checker->latestVersion(),
                                        checker->releaseNotes(), checker->downloadURL());
    LogCapture logs;
    m_server->queueResponse(kManifest, LocalHttpServer::Response::json(body, status));

    runCheck(*checker);

    QCOMPARE(std::make_tuple(checker->updateAvailable(), checker->latestVersion(),
                             checker->releaseNotes(), checker->downloadURL()),
             before);
    QCOMPARE(checker->lastCheckOutcome(), UpdateChecker::CheckOutcome::failed);
    const QStringList lines = logs.messages(QStringLiteral("UpdateChecker"));
    QCOMPARE(lines.size(), 1);
    // A failed exchange or decode names its cause after the colon.
    if (logLine.endsWith(QLatin1String(": "))) {
        QVERIFY2(lines.first().startsWith(logLine), qPrintable(lines.first()));
        QVERIFY(lines.first().size() > logLine.size());
    } else {
        QCOMPARE(lines.first(), logLine);
    }
    // Every failure in this table logs its single line at error level.
    QCOMPARE(logs.lines().first().level, Log::Level::Error);
}

// Closing the server makes the next connection attempt fail. The check still ends and calls back,
// and it logs the network's error text.
void UpdateCheckerTest::connectionRefusedKeepsEarlierOutcome() {
    auto checker = checkerWithUpdate();
    QVERIFY(checker->updateAvailable());
    m_server->close();
    LogCapture logs;

    runCheck(*checker);

    QVERIFY(checker->updateAvailable());
    QCOMPARE(checker->latestVersion(), std::optional<QString>(QStringLiteral("2.0.0")));
    QVERIFY(checker->downloadURL());
    QCOMPARE(checker->lastCheckOutcome(), UpdateChecker::CheckOutcome::failed);
    QCOMPARE(logs.messages(QStringLiteral("UpdateChecker")),
             QStringList{QStringLiteral("Update check failed: Connection refused")});
}

// Three queued answers serve the three checks in order: up to date, then 503, then up to date
// again.
void UpdateCheckerTest::outcomeSaysHowTheLastCheckEnded() {
    // A failure after a check that found no newer version is not "up to
    // date" any more, and the outcome is known before the check is over.
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(m_server->baseAddress());
    m_server->queueResponse(kManifest, LocalHttpServer::Response::json(manifest("1.0.6")));
    m_server->queueResponse(kManifest, LocalHttpServer::Response::json("{}", 503));
    m_server->queueResponse(kManifest, LocalHttpServer::Response::json(manifest("1.0.6")));
    QStringList published;
    connect(&checker, &UpdateChecker::lastCheckOutcomeChanged, this,
            [&published](UpdateChecker::CheckOutcome outcome) {
                // valueToKey gives the enumerator's name, such as "completed", so the list records
                // the outcome signals and the checking signals in one shared order.
                published.append(QString::fromLatin1(
                    QMetaEnum::fromType<UpdateChecker::CheckOutcome>().valueToKey(int(outcome))));
            });
    connect(&checker, &UpdateChecker::isCheckingChanged, this, [&published](bool checking) {
        published.append(checking ? QStringLiteral("checking") : QStringLiteral("done"));
    });

    runCheck(checker);
    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::completed);
    runCheck(checker);
    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::failed);
    // The failure leaves updateAvailable false, as the earlier up-to-date check left it.
    QVERIFY(!checker.updateAvailable());
    runCheck(checker);
    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::completed);

    // In each round the outcome is emitted between "checking" and "done", so it is known before
    // isChecking turns false.
    QCOMPARE(published, (QStringList{"checking", "completed", "done", "checking", "failed", "done",
                                     "checking", "completed", "done"}));
}

// Plain http is refused for a host other than the local machine, while the test server's http
// loopback address is accepted elsewhere. Other schemes, a missing host, a non-address and a query
// are refused as well.
void UpdateCheckerTest::unacceptableSiteIsNotFetched_data() {
    QTest::addColumn<QString>("site");
    QTest::newRow("plain http off the machine") << "http://tarvelo.app";
    QTest::newRow("other scheme") << "ftp://127.0.0.1";
    QTest::newRow("no host") << "https://";
    QTest::newRow("not an address") << "tarvelo app";
    QTest::newRow("query") << "https://tarvelo.app?x=1";
}

// A refused site still ends the check: the completion callback runs and the outcome becomes
// failed, with one log line.
void UpdateCheckerTest::unacceptableSiteIsNotFetched() {
    QFETCH(QString, site);
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(site);
    LogCapture logs;

    runCheck(checker);

    QCOMPARE(logs.messages(QStringLiteral("UpdateChecker")),
             QStringList{QStringLiteral("Invalid manifest URL")});
    QVERIFY(!checker.updateAvailable());
    QCOMPARE(checker.lastCheckOutcome(), UpdateChecker::CheckOutcome::failed);
}

void UpdateCheckerTest::downloadLinkFromServer_data() {
    QTest::addColumn<QString>("link");     // "%1" stands for the server's host and port
    QTest::addColumn<QString>("expected"); // the same; empty: no download address
    QTest::newRow("relative") << "x.dmg"
                              << "http://%1/x.dmg";
    QTest::newRow("leading slash") << "/x.dmg"
                                   << "http://%1//x.dmg";
    QTest::newRow("empty") << ""
                           << "http://%1/";
    QTest::newRow("upper-case absolute") << "HTTP://%1/x.dmg"
                                         << "http://%1/x.dmg";
    QTest::newRow("other host") << "http://localhost.example/x.dmg"
                                << "";
    // The site is http, so an https link to the same host and port fails the exact scheme match.
    QTest::newRow("other scheme, same host") << "https://%1/x.dmg"
                                             << "";
    QTest::newRow("other port") << "http://127.0.0.1:1/x.dmg"
                                << "";
    QTest::newRow("javascript") << "javascript:alert(document.cookie)"
                                << "";
}

// The server's host and port are filled into both the link and the expected address. A refused
// link still publishes the update, only without a download address.
void UpdateCheckerTest::downloadLinkFromServer() {
    QFETCH(QString, link);
    QFETCH(QString, expected);
    const QString hostAndPort = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(m_server->baseAddress());
    m_server->setResponse(kManifest, LocalHttpServer::Response::json(
                                         manifest("1.1", link.arg(hostAndPort).toUtf8())));

    runCheck(checker);

    QVERIFY(checker.updateAvailable());
    QCOMPARE(checker.latestVersion(), std::optional<QString>(QStringLiteral("1.1")));
    if (expected.isEmpty())
        QVERIFY(!checker.downloadURL());
    else
        QCOMPARE(checker.downloadURL(), std::optional<QUrl>(QUrl(expected.arg(hostAndPort))));
}

// The server answers in arrival order, each answer after its own delay. The result is set by
// whichever reply finishes last: a slow first answer means 1.2.0 wins over 1.3.0.
void UpdateCheckerTest::overlappingChecksEndWithTheLastToFinish_data() {
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondDelay");
    QTest::addColumn<QString>("outcome");
    // The first answer is served to whichever request arrives first.
    QTest::newRow("first answer slower") << 300 << 0 << "1.2.0";
    QTest::newRow("second answer slower") << 0 << 300 << "1.3.0";
}

// The second check is started without waiting for the first. Both callbacks must run, both
// requests must reach the server, and isChecking turns false only after both.
void UpdateCheckerTest::overlappingChecksEndWithTheLastToFinish() {
    QFETCH(int, firstDelay);
    QFETCH(int, secondDelay);
    QFETCH(QString, outcome);
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(m_server->baseAddress());
    m_server->queueResponse(kManifest,
                            LocalHttpServer::Response::json(manifest("1.2.0"), 200, firstDelay));
    m_server->queueResponse(kManifest,
                            LocalHttpServer::Response::json(manifest("1.3.0"), 200, secondDelay));

    int finished = 0;
    checker.check([&finished] { ++finished; });
    checker.check([&finished] { ++finished; });
    QTRY_COMPARE(finished, 2);

    QVERIFY(!checker.isChecking());
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(checker.latestVersion(), std::optional<QString>(outcome));
}

// Each start runs a check at once, so two starts make two requests. The repeating daily timer is
// created only once, as a direct child of the checker.
void UpdateCheckerTest::startTwiceArmsOneDailyTimer() {
    UpdateChecker checker(m_network.get());
    checker.setUpdateSite(m_server->baseAddress());
    m_server->setResponse(kManifest, LocalHttpServer::Response::json(manifest("1.0.6")));
    QVERIFY(checker.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).isEmpty());

    checker.start();
    checker.start();

    QTRY_COMPARE(m_server->requests().size(), 2);
    QTRY_VERIFY(!checker.isChecking());
    const auto timers = checker.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QTimer* daily = timers.first();
    QVERIFY(daily->isActive());
    QVERIFY(!daily->isSingleShot());
    // 86400 seconds times 1000 gives 86400000 ms, one day.
    QCOMPARE(daily->intervalAsDuration(), std::chrono::milliseconds(86400 * 1000));

    // Each firing runs a check.
    daily->start(10);
    QTRY_VERIFY(m_server->requests().size() >= 3);
    daily->stop();
}

// The server holds its answer for 100 ms. Waiting until the request has arrived ensures the
// checker is destroyed while its reply is still pending.
void UpdateCheckerTest::checkerGoneBeforeTheAnswer() {
    auto checker = std::make_unique<UpdateChecker>(m_network.get());
    checker->setUpdateSite(m_server->baseAddress());
    m_server->setResponse(kManifest, LocalHttpServer::Response::json(manifest("2.0.0"), 200, 100));
    bool called = false;
    checker->check([&called] { called = true; });
    QTRY_COMPARE(m_server->requests().size(), 1);

    checker.reset();
    QTest::qWait(250);

    // The wait of 250 ms runs past the answer's delay, yet the callback of a destroyed checker
    // never runs.
    QVERIFY(!called);
}

TARVELO_TEST_MAIN(UpdateCheckerTest)
#include "tst_updatechecker.moc"
