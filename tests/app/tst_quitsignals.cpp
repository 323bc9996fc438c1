/*
 * Tests that SIGTERM, SIGINT and SIGHUP lead to a normal quit. One test raises each signal in this
 * process and expects QuitSignals to emit quitRequested with the signal number, but only once the
 * event loop runs. Another starts the real program, waits for its lock file, signals it and
 * expects exit code 0 with the lock removed. The third relaunches this test binary with --stuck,
 * so main() runs runStuckProgram instead of the tests, and expects that process to exit normally
 * within 1.5 seconds, reporting "leaving unfinished work behind" on stderr.
 */
#include "app/QuitDeadline.h"
#include "app/QuitSignals.h"
#include "harness/TarveloProcess.h"
#include "harness/TestEnvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// The signals that end a session reach Tarvelo's normal quit.
class QuitSignalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalBecomesAQuitRequest_data();
    void signalBecomesAQuitRequest();
    void tarveloEndsNormallyOnSignal_data();
    void tarveloEndsNormallyOnSignal();
    void signalEndsAStuckProcessWithinASecond_data();
    void signalEndsAStuckProcessWithinASecond();
};

namespace {
// Shared by both data functions so that the same three signals are tried each time.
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
    // raise() returns 0 on success and delivers the signal to this thread before returning.
    QCOMPARE(::raise(number), 0);
    // Handled in the event loop, not inside the handler.
    QCOMPARE(requests.count(), 0);
    // QTRY_COMPARE keeps processing events until the count reaches 1 or its default timeout runs
    // out; a count above 1 would fail.
    QTRY_COMPARE(requests.count(), 1);
    // The first argument of the first emission carries the signal number.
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
    // The lock file appearing is taken as the sign that startup got that far; the extra 200 ms
    // wait lets it settle before the signal arrives.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 5000);
    QTest::qWait(200);

    QCOMPARE(::kill(static_cast<pid_t>(tarvelo.processId()), number), 0);
    QVERIFY(tarvelo.waitForFinished(10000));
    // Ended through its own quit, not killed by the signal; the lock is gone.
    QCOMPARE(tarvelo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tarvelo.exitCode(), 0);
    QVERIFY(!QFile::exists(lock));
}

namespace {

// This test program started again as a small quitting program whose quit
// cannot finish by itself: its GUI thread never returns to the event loop,
// or a worker never returns from its call.
int runStuckProgram(int argc, char** argv, const char* how) {
    QApplication app(argc, argv);
    // QuitDeadline::start() is called before any signal watcher exists or the event loop runs.
    QuitDeadline::start();
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app,
                     [] { QCoreApplication::quit(); });
    // The deadline is armed from aboutToQuit, so its afterQuitMs period counts from the moment
    // quitting begins.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [] { QuitDeadline::arm(QuitDeadline::afterQuitMs); });
    // Heap-allocated so that deleting it can come after exec() returns, once quitting is under
    // way.
    auto* pool = new QThreadPool;
    if (std::strcmp(how, "gui") == 0) {
        // "gui" mode: a zero-delay timer fires once exec() starts and never returns, so the GUI
        // thread never gets back to the event loop.
        QTimer::singleShot(0, [] {
            // "ready" is flushed at once so the parent, reading a pipe, sees it before the signal
            // is sent.
            std::puts("ready");
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    } else {
        // "worker" mode: the endless loop runs on a pool thread, so the event loop can quit, but
        // deleting the pool then never finishes waiting.
        pool->start([] {
            std::puts("ready");
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    }
    // Only reached in worker mode; in gui mode the timer's loop never gives control back.
    const int code = QApplication::exec();
    delete pool; // waits for the worker
    return code;
}

// Polls in 100 ms reads for up to 5 s until a whole line is available, and that line must be
// "ready".
void waitForReady(QProcess& process) {
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.waitForReadyRead(100), 5000);
    QCOMPARE(process.readLine().trimmed(), QByteArray("ready"));
}

} // namespace

void QuitSignalsTest::signalEndsAStuckProcessWithinASecond_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("number");
    QTest::newRow("GUI thread busy, SIGTERM") << "gui" << int(SIGTERM);
    QTest::newRow("GUI thread busy, SIGINT") << "gui" << int(SIGINT);
    QTest::newRow("worker stuck, SIGTERM") << "worker" << int(SIGTERM);
    QTest::newRow("worker stuck, SIGHUP") << "worker" << int(SIGHUP);
}

void QuitSignalsTest::signalEndsAStuckProcessWithinASecond() {
    QFETCH(QString, how);
    QFETCH(int, number);
    QProcess stuck;
    stuck.setProcessChannelMode(QProcess::SeparateChannels);
    // Relaunches this same executable with exactly two arguments, which is what main() checks for
    // stuck mode.
    stuck.start(QCoreApplication::applicationFilePath(), {"--stuck", how});
    waitForReady(stuck);

    QElapsedTimer clock;
    // Started just before the signal, so the elapsed time runs from signal to exit.
    clock.start();
    QCOMPARE(::kill(static_cast<pid_t>(stuck.processId()), number), 0);
    QVERIFY(stuck.waitForFinished(5000));
    // Ended by itself, not by the signal's default action, within about a
    // second.
    QCOMPARE(stuck.exitStatus(), QProcess::NormalExit);
    // 1500 ms leaves room over the roughly one second expected; the measured time is printed on
    // failure.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(stuck.readAllStandardError().contains("leaving unfinished work behind"));
}

int main(int argc, char** argv) {
    // Checked before testEnvironment() and QTest, so a stuck child runs nothing but
    // runStuckProgram.
    if (argc == 3 && std::strcmp(argv[1], "--stuck") == 0)
        return runStuckProgram(argc, argv, argv[2]);
    testEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QuitSignalsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quitsignals.moc"
