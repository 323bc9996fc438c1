#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>

// Tarvelo runs once per user: a second start logs and leaves at once.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartExits();
};

void SingleInstanceTest::secondStartExits() {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString path = QDir(home.path()).filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // First run: the onboarding window stays open and the process keeps running.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(TARVELO_EXECUTABLE), {});
    QVERIFY(first.waitForStarted());
    const QString lock = QDir(env.value("XDG_RUNTIME_DIR")).filePath("tarvelo.lock");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 5000);

    // The second start leaves its own settings untouched: it gets a config
    // folder of its own, which must stay empty.
    const QString otherConfig = QDir(home.path()).filePath("second-config");
    QDir().mkpath(otherConfig);
    QProcessEnvironment secondEnv = env;
    secondEnv.insert("XDG_CONFIG_HOME", otherConfig);
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    second.start(QStringLiteral(TARVELO_EXECUTABLE), {});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QDir(otherConfig).isEmpty());
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

TARVELO_TEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
