#include "harness/PulseServer.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/audio/PulseAudioOutput.h"

#include <QDBusConnection>

// Counts the connections that join the session bus.
class BusJoins final : public QObject {
    Q_OBJECT
public:
    BusJoins() {
        QDBusConnection::sessionBus().connect(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
            SLOT(nameOwnerChanged(QString, QString, QString)));
    }
    int count = 0;

public Q_SLOTS:
    void nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
        if (name.startsWith(QLatin1Char(':')) && !newOwner.isEmpty())
            ++count;
    }
};

// The sound layer on a session bus of its own, where the sound server
// announces itself as PulseAudio and PipeWire's pulse server do.
class SoundServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverThatComesLaterIsTakenWithoutRetrying();
};

void SoundServerTest::serverThatComesLaterIsTakenWithoutRetrying() {
    if (PulseServer::program().isEmpty())
        QSKIP("pulseaudio is not installed");
    // No server named: the layer looks for the default one, in this folder.
    PulseServer server;
    qputenv("PULSE_RUNTIME_PATH", server.folder().toUtf8());
    qunsetenv("PULSE_SERVER");
    {
        PulseAudioOutput audio;
        audio.setConnectTimeoutMs(20);
        audio.setRetryDelaysMs({5});
        // Waiting for a server is no reason to try again: each attempt of
        // libpulse's would join the bus anew.
        BusJoins joins;
        audio.start();
        QTest::qWait(400);
        QVERIFY(!audio.isAvailable());
        QVERIFY2(joins.count <= 2, qPrintable(QStringLiteral("%1 attempts").arg(joins.count)));

        // The server comes: taken as soon as it announces itself.
        QVERIFY(server.start());
        QTRY_VERIFY_WITH_TIMEOUT(audio.isAvailable(), 5000);
        QTRY_VERIFY(audio.volume().has_value());
        QVERIFY(audio.isMuted());
        audio.stop();
    }
    qunsetenv("PULSE_RUNTIME_PATH");
}

TARVELO_TEST_MAIN(SoundServerTest)
#include "tst_dbus_soundserver.moc"
