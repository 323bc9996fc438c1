/*
 * Tests BoundedFetch on local files, a LocalHttpServer and a rejected scheme. initTestCase starts
 * the server, registers its responses and writes a file of exactly kLimit bytes and one of a byte
 * more. The fetch rows expect the callback to give the file's bytes, or empty bytes when the fetch
 * is refused or fails, and never before fetch returns. Further tests check that a destroyed
 * context gets no answer, that a slow server is given up at a time limit, and that an endless
 * reply is cut off near its limit while the same network manager still serves the next request.
 */
#include "support/BoundedFetch.h"

#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {
// The small body and file are exactly this size, and the large ones are one byte more, so the rows
// check that a body equal to the limit is accepted.
constexpr qint64 kLimit = 1000;
}

class BoundedFetchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fetch_data();
    void fetch();
    void noAnswerForAGoneContext();
    void tricklingServerGivenUpAtTheTimeLimit();
    void endlessReplyIsCutOffAtItsLimit_data();
    void endlessReplyIsCutOffAtItsLimit();

private:
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    QNetworkAccessManager m_network;
};

void BoundedFetchTest::initTestCase() {
    QVERIFY(m_server.listen());
    // NoProxy makes requests reach the local server directly, whatever proxy the system sets.
    m_network.setProxy(QNetworkProxy::NoProxy);
    m_server.setResponse("/small", {200, {}, QByteArray(kLimit, 'a')});
    m_server.setResponse("/large", {200, {}, QByteArray(kLimit + 1, 'b')});
    m_server.setResponse("/missing", {404, {}, "gone"});
    // One byte every 50 ms: never idle long enough for the idle timeout.
    LocalHttpServer::Response trickle{200, {}, QByteArray(kLimit, 'c')};
    trickle.trickleIntervalMs = 50;
    m_server.setResponse("/trickle", trickle);
    QFile small(m_dir.filePath("small"));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(kLimit, 'a'));
    small.close();
    QFile large(m_dir.filePath("large"));
    QVERIFY(large.open(QIODevice::WriteOnly));
    large.write(QByteArray(kLimit + 1, 'b'));
    large.close();
}

void BoundedFetchTest::fetch_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("webOnly");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray small(kLimit, 'a');
    const auto file = [this](const QString& name) {
        return QUrl::fromLocalFile(m_dir.filePath(name));
    };
    QTest::newRow("file within the limit") << file("small") << false << small;
    QTest::newRow("file over the limit") << file("large") << false << QByteArray();
    QTest::newRow("missing file") << file("nothing") << false << QByteArray();
    // A folder, a device that never ends, a file URL with a remote host and a local file under
    // webOnly all expect empty bytes.
    QTest::newRow("folder") << QUrl::fromLocalFile(m_dir.path()) << false << QByteArray();
    QTest::newRow("device") << QUrl("file:///dev/zero") << false << QByteArray();
    QTest::newRow("file on another host")
        << QUrl("file://elsewhere" + m_dir.filePath("small")) << false << QByteArray();
    QTest::newRow("file when only the web is allowed") << file("small") << true << QByteArray();
    QTest::newRow("web within the limit") << m_server.url("/small") << true << small;
    // This row uses localFilesAndWeb, so it is the size limit alone that turns the large reply
    // away.
    QTest::newRow("web over the limit") << m_server.url("/large") << false << QByteArray();
    QTest::newRow("web error status") << m_server.url("/missing") << false << QByteArray();
    QTest::newRow("other scheme") << QUrl("ftp://127.0.0.1/small") << false << QByteArray();
    QTest::newRow("no address") << QUrl() << false << QByteArray();
}

void BoundedFetchTest::fetch() {
    QFETCH(QUrl, url);
    QFETCH(bool, webOnly);
    QFETCH(QByteArray, bytes);

    QObject context;
    // The optional tells "no answer yet" apart from an answer of empty bytes.
    std::optional<QByteArray> received;
    BoundedFetch::fetch(
        &m_network, url, &context, [&received](const QByteArray& b) { received = b; }, kLimit,
        webOnly ? BoundedFetch::Sources::webOnly : BoundedFetch::Sources::localFilesAndWeb);
    // No answer arrives inside the fetch call, even for a local file or a rejected URL; it comes
    // later from the event loop.
    QVERIFY(!received.has_value());
    QTRY_VERIFY(received.has_value());
    QCOMPARE(*received, bytes);
}

void BoundedFetchTest::noAnswerForAGoneContext() {
    bool answered = false;
    for (const QUrl& url : {QUrl::fromLocalFile(m_dir.filePath("small")), m_server.url("/small"),
                            QUrl("ftp://127.0.0.1/small")}) {
        // Each context is deleted right after its fetch starts, covering a local file, the web and
        // a rejected scheme.
        auto context = std::make_unique<QObject>();
        BoundedFetch::fetch(
            &m_network, url, context.get(), [&answered](const QByteArray&) { answered = true; },
            kLimit);
        context.reset();
    }
    // The 200 ms wait gives any queued answer time to arrive before checking that none did.
    QTest::qWait(200);
    QVERIFY(!answered);
}

void BoundedFetchTest::tricklingServerGivenUpAtTheTimeLimit() {
    // At 50 ms a byte, kLimit bytes would take 1000 × 50 = 50 000 ms, so only the 300 ms limit can
    // end this fetch inside the 3000 ms wait.
    constexpr int timeLimitMs = 300;
    QObject context;
    std::optional<QByteArray> received;
    QElapsedTimer clock;
    clock.start();
    BoundedFetch::fetch(
        &m_network, m_server.url("/trickle"), &context,
        [&received](const QByteArray& b) { received = b; }, kLimit, BoundedFetch::Sources::webOnly,
        timeLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 3000);
    // Giving up answers with empty bytes, and the elapsed time shows it did not give up before the
    // limit.
    QVERIFY(received->isEmpty());
    QVERIFY(clock.elapsed() >= timeLimitMs);
}

void BoundedFetchTest::endlessReplyIsCutOffAtItsLimit_data() {
    QTest::addColumn<qint64>("limit");
    QTest::newRow("small limit") << kLimit;
    QTest::newRow("default limit") << BoundedFetch::defaultLimit;
}

void BoundedFetchTest::endlessReplyIsCutOffAtItsLimit() {
    QFETCH(qint64, limit);
    // A server of its own lets endlessRepliesClosed count only this test's reply.
    LocalHttpServer server;
    QVERIFY(server.listen());
    LocalHttpServer::Response endless{200, {}, QByteArray(8 * 1024, 'e')};
    endless.endless = true;
    server.setResponse("/endless", endless);
    server.setResponse("/small", {200, {}, "fine"});

    QObject context;
    std::optional<BoundedFetch::Reply> cut;
    BoundedFetch::Request request;
    request.url = server.url("/endless");
    request.limit = limit;
    BoundedFetch::get(&m_network, request, &context,
                      [&cut](const BoundedFetch::Reply& reply) { cut = reply; });
    QTRY_VERIFY_WITH_TIMEOUT(cut.has_value(), 5000);
    // The error text carries the limit, for example "The reply is larger than 1000 bytes." for the
    // small row.
    QVERIFY(!cut->answered());
    QCOMPARE(cut->error, QStringLiteral("The reply is larger than %1 bytes.").arg(limit));
    // The connection is closed at once, after little more than the limit
    // (and what the sockets buffer on the way) has gone out.
    QTRY_COMPARE_WITH_TIMEOUT(server.endlessRepliesClosed().size(), 1, 2000);
    // The bound allows the limit plus 32 MiB of socket buffering. On failure the message prints
    // the byte count that was actually sent.
    QVERIFY2(server.endlessRepliesClosed().first() < limit + 32 * 1024 * 1024,
             QByteArray::number(server.endlessRepliesClosed().first()));

    // The same network manager serves the next request.
    std::optional<QByteArray> next;
    // This call uses the default limit and sources, with the same context as the cut-off request.
    BoundedFetch::fetch(&m_network, server.url("/small"), &context,
                        [&next](const QByteArray& bytes) { next = bytes; });
    QTRY_VERIFY_WITH_TIMEOUT(next.has_value(), 2000);
    QCOMPARE(*next, QByteArray("fine"));
}

TARVELO_TEST_MAIN(BoundedFetchTest)
#include "tst_boundedfetch.moc"
