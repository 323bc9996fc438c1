/*
 * Tests `FreedesktopNotifier` against a fake notification server that lives on its own named
 * session-bus connection. The adaptor exports `GetCapabilities` and `Notify` at the notifier's
 * object path. Each `Notify` call is recorded in `received` and emits `notified`. The data-driven
 * test checks the sent fields, markup escaping by advertised capability, and the sound hints. The
 * second test runs with no server, checking a refused authorization, a single log message, and
 * that a destroyed notifier drops its completion.
 */
#include "harness/TestEnvironment.h"
#include "platform/linux/FreedesktopNotifier.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QSignalSpy>

#include <memory>

// A notification server on a connection of its own: it names its
// capabilities and keeps every notification it is sent.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
public:
    // The fields follow the order of `Notify`'s arguments, which the brace initialisation in
    // `Notify` relies on.
    struct Received {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    explicit FakeNotificationServer(QStringList capabilities);
    ~FakeNotificationServer() override;
    // The object is exported in the constructor, but the service name is claimed only here, so a
    // test decides when the server appears. Returns false if the name cannot be taken.
    bool appear() { return m_bus.registerService(FreedesktopNotifier::service); }

    QStringList capabilities;
    QList<Received> received;

Q_SIGNALS:
    void notified();

private:
    QDBusConnection m_bus;
};

// Its public slots are exported under the interface named in `Q_CLASSINFO`. The slot names are
// capitalised to match the D-Bus method names.
class FakeNotificationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationAdaptor(FakeNotificationServer* server)
        : QDBusAbstractAdaptor(server), m_server(server) {}

public Q_SLOTS:
    QStringList GetCapabilities() { return m_server->capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        m_server->received.append(
            {appName, replacesId, icon, summary, body, actions, hints, timeout});
        Q_EMIT m_server->notified();
        // The returned id is the count after appending, so the first notification gets 1 and no id
        // is 0.
        return uint(m_server->received.size());
    }

private:
    FakeNotificationServer* m_server;
};

FakeNotificationServer::FakeNotificationServer(QStringList caps)
    : capabilities(std::move(caps)),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notification-server")) {
    // The server is the adaptor's parent and deletes it.
    new FakeNotificationAdaptor(this);
    m_bus.registerObject(FreedesktopNotifier::path, this);
}

FakeNotificationServer::~FakeNotificationServer() {
    m_bus.unregisterService(FreedesktopNotifier::service);
    m_bus.unregisterObject(FreedesktopNotifier::path);
    // Closing the named connection lets the next row's server open a fresh connection under the
    // same name.
    QDBusConnection::disconnectFromBus("notification-server");
}

class NotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notificationsReachTheServer_data();
    void notificationsReachTheServer();
    void withoutServerRequestsAreDroppedQuietly();
};

void NotifierTest::notificationsReachTheServer_data() {
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("sentBody");
    QTest::newRow("with sound") << true << QStringList{"body"} << "Time for a break! <b>&</b>";
    QTest::newRow("silent") << false << QStringList{"body"} << "Time for a break! <b>&</b>";
    // Only when the server lists `body-markup` are `<`, `>` and `&` sent escaped. The other rows
    // send the text unchanged.
    QTest::newRow("server reads markup") << true << QStringList{"body", "body-markup"}
                                         << "Time for a break! &lt;b&gt;&amp;&lt;/b&gt;";
}

void NotifierTest::notificationsReachTheServer() {
    QFETCH(bool, sound);
    QFETCH(QStringList, capabilities);
    QFETCH(QString, sentBody);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    FakeNotificationServer server(capabilities);
    QVERIFY(server.appear());
    FreedesktopNotifier notifier;

    std::optional<bool> granted;
    notifier.requestAuthorization(Notifier::Option::alert | Notifier::Option::sound,
                                  [&granted](bool answer) { granted = answer; });
    QTRY_VERIFY(granted.has_value());
    QVERIFY(*granted);

    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    notifier.add({QStringLiteral("pomodoro-1"), QStringLiteral("Work Session Complete"),
                  QStringLiteral("Time for a break! <b>&</b>"), sound});
    // `wait` returns false if no notification arrives within 5 s.
    QVERIFY(notified.wait(5000));
    QCOMPARE(server.received.size(), 1);
    const FakeNotificationServer::Received& got = server.received.first();
    QCOMPARE(got.appName, QString("Tarvelo"));
    QCOMPARE(got.replacesId, 0u);
    QCOMPARE(got.summary, QString("Work Session Complete"));
    QCOMPARE(got.body, sentBody);
    QVERIFY(got.actions.isEmpty());
    // -1 leaves the display time to the server.
    QCOMPARE(got.timeout, -1);
    // With sound, the `sound-name` hint is set. Silent notifications instead carry
    // `suppress-sound` set to true, and never both.
    if (sound) {
        QCOMPARE(got.hints.value("sound-name").toString(), QString("message-new-instant"));
        QVERIFY(!got.hints.contains("suppress-sound"));
    } else {
        QVERIFY(!got.hints.contains("sound-name"));
        QCOMPARE(got.hints.value("suppress-sound").toBool(), true);
    }
}

void NotifierTest::withoutServerRequestsAreDroppedQuietly() {
    LogCapture log;
    FreedesktopNotifier notifier;
    std::optional<bool> granted;
    notifier.requestAuthorization(Notifier::Option::alert,
                                  [&granted](bool answer) { granted = answer; });
    notifier.add({QStringLiteral("pomodoro-2"), QStringLiteral("Break Over"),
                  QStringLiteral("Ready to focus again?"), false});
    notifier.add({QStringLiteral("pomodoro-3"), QStringLiteral("Break Over"),
                  QStringLiteral("Ready to focus again?"), false});
    QTRY_VERIFY(granted.has_value());
    QVERIFY(!*granted);
    QTest::qWait(200); // the failed notifications come back too
    // Across the refused authorization and both failed adds, the Notifier category gets one
    // message, not one per request.
    QCOMPARE(log.messages("Notifier").size(), 1);

    // A notifier destroyed before the answer drops the completion.
    bool ran = false;
    {
        FreedesktopNotifier shortLived;
        shortLived.requestAuthorization(Notifier::Option::alert, [&ran](bool) { ran = true; });
    }
    // The 100 ms wait gives an answer time to arrive. The completion still must not run.
    QTest::qWait(100);
    QVERIFY(!ran);
}

TARVELO_TEST_MAIN(NotifierTest)
#include "tst_dbus_notifier.moc"
