#include "app/QuitSignals.h"
#include "harness/TarveloProcess.h"
#include "harness/TestEnvironment.h"

#include <QSignalSpy>

#include <csignal>

// The signals that end a session reach Tarvelo's normal quit.
class QuitSignalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalBecomesAQuitRequest_data();
    void signalBecomesAQuitRequest();
    void tarveloEndsNormallyOnSignal_data();
    void tarveloEndsNormallyOnSignal();
};

namespace {
void addSignalRows() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM (logout)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}
} // namespace

void QuitSignalsTest::signalBecomesAQuitRequest_data() {
    addSignalRows();
}

void QuitSignalsTest::signalBecomesAQuitRequest() {
    QFETCH(int, number);
    QuitSignals watcher;
    QVERIFY(watcher.isInstalled());
    QSignalSpy requests(&watcher, &QuitSignals::quitRequested);
    QCOMPARE(::raise(number), 0);
    // Handled in the event loop, not inside the handler.
    QCOMPARE(requests.count(), 0);
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(requests.first().first().toInt(), number);
}

void QuitSignalsTest::tarveloEndsNormallyOnSignal_data() {
    addSignalRows();
}

void QuitSignalsTest::tarveloEndsNormallyOnSignal() {
    QFETCH(int, number);
    QTemporaryDir home;
    const QProcessEnvironment env = TarveloProcess::freshEnvironment(home);
    QProcess tarvelo;
    TarveloProcess::start(tarvelo, env);
    QVERIFY(tarvelo.waitForStarted());
    // Running once its lock is there.
    const QString lock = TarveloProcess::lockPath(env);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 5000);
    QTest::qWait(200);

    QCOMPARE(::kill(static_cast<pid_t>(tarvelo.processId()), number), 0);
    QVERIFY(tarvelo.waitForFinished(10000));
    // Ended through its own quit, not killed by the signal; the lock is gone.
    QCOMPARE(tarvelo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tarvelo.exitCode(), 0);
    QVERIFY(!QFile::exists(lock));
}

TARVELO_TEST_MAIN(QuitSignalsTest)
#include "tst_quitsignals.moc"
