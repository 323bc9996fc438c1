#include "harness/TarveloProcess.h"
#include "harness/TestEnvironment.h"

#include <unistd.h>

// Tarvelo runs once per user: a second start logs and leaves at once.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartExits();
    void unusableRuntimeFolderDoesNotStopTarvelo();
};

void SingleInstanceTest::secondStartExits() {
    QTemporaryDir home;
    const QProcessEnvironment env = TarveloProcess::freshEnvironment(home);
    // First run: the onboarding window stays open and the process keeps running.
    QProcess first;
    TarveloProcess::start(first, env);
    QVERIFY(first.waitForStarted());
    const QString lock = TarveloProcess::lockPath(env);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 5000);

    // The second start leaves its own settings untouched: it gets a config
    // folder of its own, which must stay empty.
    const QString otherConfig = QDir(home.path()).filePath("second-config");
    QDir().mkpath(otherConfig);
    QProcessEnvironment secondEnv = env;
    secondEnv.insert("XDG_CONFIG_HOME", otherConfig);
    QProcess second;
    TarveloProcess::start(second, secondEnv);
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QDir(otherConfig).isEmpty());
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

void SingleInstanceTest::unusableRuntimeFolderDoesNotStopTarvelo() {
    // Something that is no lock sits where the lock goes, and nothing can
    // replace it: Tarvelo says so and locks in the temporary folder instead.
    QTemporaryDir home;
    const QProcessEnvironment env = TarveloProcess::freshEnvironment(home);
    QVERIFY(QDir().mkpath(QDir(env.value("XDG_RUNTIME_DIR")).filePath("tarvelo.lock/x")));

    QProcess first;
    TarveloProcess::start(first, env);
    QVERIFY(first.waitForStarted());
    const QString fallback =
        QDir(env.value("TMPDIR")).filePath(QStringLiteral("tarvelo-%1.lock").arg(::geteuid()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fallback), 5000);
    QTest::qWait(300);
    QCOMPARE(first.state(), QProcess::Running);

    // The stand-in lock keeps a second Tarvelo out all the same.
    QProcess second;
    TarveloProcess::start(second, env);
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
    const QByteArray said = first.readAllStandardError();
    QVERIFY2(!said.contains("already running"), said.constData());
}

TARVELO_TEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
