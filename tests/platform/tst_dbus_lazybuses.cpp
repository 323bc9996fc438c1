#include "fakes/FakeWorkspace.h"
#include "harness/PrivateSystemBus.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/DesktopSystemActions.h"
#include "platform/linux/FreedesktopNotifier.h"
#include "platform/linux/MprisNowPlayingService.h"
#include "platform/linux/MprisScriptBridge.h"
#include "platform/linux/UPowerPowerSource.h"

#include <QDBusConnection>
#include <QSignalSpy>

namespace {

// Whether the program's own bus of that type has been connected (by
// anyone): asking by name connects nothing.
bool programBusConnected(QDBusConnection::BusType type) {
    return QDBusConnection(type == QDBusConnection::SystemBus
                               ? QStringLiteral("qt_default_system_bus")
                               : QStringLiteral("qt_default_session_bus"))
        .isConnected();
}

} // namespace

// The platform layers that talk over D-Bus are made before the notch's first
// frame: making them must not greet a bus, which waits for the bus daemon.
class LazyBusesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void makingTheLayersAsksNothingOfTheBuses();
    void theFirstUseConnects();

private:
    PrivateSystemBus m_systemBus;
};

void LazyBusesTest::initTestCase() {
    // A system bus that would answer: touching it would connect.
    QVERIFY(m_systemBus.start());
    QVERIFY(!programBusConnected(QDBusConnection::SessionBus));
    QVERIFY(!programBusConnected(QDBusConnection::SystemBus));
}

void LazyBusesTest::makingTheLayersAsksNothingOfTheBuses() {
    FakeWorkspace workspace;
    MprisNowPlayingService nowPlaying;
    MprisScriptBridge scripts;
    FreedesktopNotifier notifier;
    UPowerPowerSource powerSource;
    DesktopSystemActions systemActions(&workspace);
    // Whether there is a now-playing service at all is asked at once too.
    QVERIFY(nowPlaying.isAvailable());
    QTest::qWait(50);
    QVERIFY(!programBusConnected(QDBusConnection::SessionBus));
    QVERIFY(!programBusConnected(QDBusConnection::SystemBus));
}

void LazyBusesTest::theFirstUseConnects() {
    MprisNowPlayingService nowPlaying;
    std::optional<QVariantMap> info;
    nowPlaying.getNowPlayingInfo([&info](const QVariantMap& answer) { info = answer; });
    QVERIFY(programBusConnected(QDBusConnection::SessionBus));
    QTRY_VERIFY(info.has_value());
    QVERIFY(info->isEmpty()); // no player on this bus

    UPowerPowerSource powerSource;
    bool answered = false;
    powerSource.readSources(
        [&answered](const std::optional<PowerSource::Descriptions>&) { answered = true; });
    QVERIFY(programBusConnected(QDBusConnection::SystemBus));
    QTRY_VERIFY(answered);
}

TARVELO_TEST_MAIN(LazyBusesTest)
#include "tst_dbus_lazybuses.moc"
