/*
 * Tests the audio output picker widget against a fake output layer, and the PulseAudio backend
 * against a server that is missing or never answers. Each picker test seeds the fake with devices
 * and a default, shows the picker, and opens its menu through clickPicker, which runs a callback
 * while the modal menu is up. entries() reduces each menu action to its text and whether it
 * carries an icon, and the icon is how the default mark is read. The fake records every switch
 * request in switchRequests, so a test can tell a requested switch from one the picker only
 * displays. The Pulse tests point PULSE_SERVER at a socket path under the test root and unset it
 * once the backend has been destroyed.
 */
#include "fakes/FakeAudioOutput.h"
#include "features/media/AudioOutputPicker.h"
#include "platform/linux/PulseAudioOutput.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <optional>

// Registers std::optional<quint32> so it can be a QTest data column, as defaultID is in
// pickerListsDevicesAndMarksDefault_data.
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// Devices shared by the tests. The first field is the identifier that defaults and switch requests
// use, so speakers is 3 and headset is 7 everywhere below.
const AudioOutputDevice speakers{3, QStringLiteral("alsa_output.speakers"),
                                 QStringLiteral("Speakers")};
const AudioOutputDevice headset{7, QStringLiteral("bluez_sink.headset"), QStringLiteral("Headset")};
// Identifier 0 with an empty description lets one row check that 0 is not taken as "no default"
// and that the name is shown in its place.
const AudioOutputDevice nullSink{0, QStringLiteral("null"), QString()};

// One menu row as the tests compare it. marked is true when the action has an icon.
struct Entry {
    QString text;
    bool marked;
    bool operator==(const Entry&) const = default;
};

// Keeps the menu's action order, so each expected list also fixes the order of devices in the
// menu.
QList<Entry> entries(const QMenu* menu) {
    QList<Entry> out;
    for (const QAction* action : menu->actions())
        out.append({action->text(), !action->icon().isNull()});
    return out;
}

// Clicks the picker, which opens its menu in a modal loop, and runs `whileOpen`
// once the menu is on screen. The menu is closed afterwards if still open.
bool clickPicker(AudioOutputPicker& picker, const std::function<void(QMenu*)>& whileOpen) {
    // Set only after the callback has run. If the menu never becomes the active popup, the
    // caller's QVERIFY fails instead of passing without checking anything.
    bool ran = false;
    // The click below does not return until the menu's modal loop ends, so the callback can only
    // run from a timer firing inside that loop, here every 5 ms.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = picker.deviceMenu();
        // Ticks before this picker's menu is both the active popup and visible return early, and
        // the timer keeps polling.
        if (QApplication::activePopupWidget() != menu || !menu->isVisible())
            return;
        // Stopped before the callback so that a callback which spins the event loop cannot run
        // this handler a second time.
        poll.stop();
        whileOpen(menu);
        // Clicking an entry normally closes the menu already. Otherwise closing it here ends the
        // modal loop so that mouseClick returns.
        if (menu->isVisible())
            menu->close();
        ran = true;
    });
    poll.start();
    QTest::mouseClick(&picker, Qt::LeftButton);
    return ran;
}

// On failure, QVERIFY returns only from this helper. The test is marked failed, but the caller's
// lambda carries on.
void clickEntry(QMenu* menu, int index) {
    QAction* action = menu->actions().value(index);
    QVERIFY(action);
    // Clicks the centre of the action's rectangle, the way a user would, instead of triggering the
    // action directly.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

} // namespace

class AudioOutputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickerListsDevicesAndMarksDefault_data();
    void pickerListsDevicesAndMarksDefault();
    void pickerSwitchesThroughTheLayer();
    void pickerChoosingTheDefaultAsksAgain();
    void pickerRefusedSwitch_data();
    void pickerRefusedSwitch();
    void pickerReadsTheListWhenItOpens();
    void pickerShowsNamesLiterally_data();
    void pickerShowsNamesLiterally();
    void pulseWithoutServerIsUnavailable();
    void pulseWithSilentServerNeverBlocks();
};

void AudioOutputTest::pickerListsDevicesAndMarksDefault_data() {
    QTest::addColumn<QList<AudioOutputDevice>>("devices");
    QTest::addColumn<std::optional<quint32>>("defaultID");
    QTest::addColumn<QList<Entry>>("expected");

    const QList<AudioOutputDevice> two{speakers, headset};
    QTest::newRow("no devices (inputs only, or no server)")
        << QList<AudioOutputDevice>{} << std::optional<quint32>() << QList<Entry>{};
    QTest::newRow("default first")
        << two << std::optional<quint32>(3) << QList<Entry>{{"Speakers", true}, {"Headset", false}};
    QTest::newRow("default second")
        << two << std::optional<quint32>(7) << QList<Entry>{{"Speakers", false}, {"Headset", true}};
    QTest::newRow("no default marks nothing")
        << two << std::optional<quint32>() << QList<Entry>{{"Speakers", false}, {"Headset", false}};
    // Identifier 9 matches neither 3 nor 7, so no row may carry the mark.
    QTest::newRow("default not in the list marks nothing")
        << two << std::optional<quint32>(9)
        << QList<Entry>{{"Speakers", false}, {"Headset", false}};
    // Identifier 0 is a real device; the name stands in for a missing description.
    QTest::newRow("device 0 is marked")
        << QList<AudioOutputDevice>{nullSink, speakers} << std::optional<quint32>(0)
        << QList<Entry>{{"null", true}, {"Speakers", false}};
}

void AudioOutputTest::pickerListsDevicesAndMarksDefault() {
    QFETCH(QList<AudioOutputDevice>, devices);
    QFETCH(std::optional<quint32>, defaultID);
    QFETCH(QList<Entry>, expected);

    FakeAudioOutput audio;
    audio.setDevices(devices);
    audio.setDefault(defaultID);
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Before any click, the picker must already mirror the fake's list and its default.
    QCOMPARE(picker.devices(), devices);
    QCOMPARE(picker.currentDeviceID(), defaultID);
    QList<Entry> shown;
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, expected);
    // Only opening and closing the menu must send no switch request.
    QVERIFY(audio.switchRequests.isEmpty());
}

void AudioOutputTest::pickerSwitchesThroughTheLayer() {
    FakeAudioOutput audio;
    audio.setDevices({speakers, headset});
    audio.setDefault(3);
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Row 1 is Headset, so the fake must receive exactly one request, for identifier 7. Both the
    // layer and the picker then report 7.
    QVERIFY(clickPicker(picker, [](QMenu* menu) { clickEntry(menu, 1); }));
    QCOMPARE(audio.switchRequests, QList<quint32>{7});
    QCOMPARE(audio.defaultDeviceID(), std::optional<quint32>(7));
    QCOMPARE(picker.currentDeviceID(), std::optional<quint32>(7));

    QList<Entry> shown;
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, (QList<Entry>{{"Speakers", false}, {"Headset", true}}));

    // A switch made elsewhere moves the mark too.
    audio.setDefault(3);
    // The picker follows a default change from the layer without its menu being opened.
    QCOMPARE(picker.currentDeviceID(), std::optional<quint32>(3));
}

void AudioOutputTest::pickerChoosingTheDefaultAsksAgain() {
    FakeAudioOutput audio;
    audio.setDevices({speakers, headset});
    audio.setDefault(3);
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Row 0 is already the default. The picker still sends the request for 3 rather than skipping
    // it.
    QVERIFY(clickPicker(picker, [](QMenu* menu) { clickEntry(menu, 0); }));
    QCOMPARE(audio.switchRequests, QList<quint32>{3});
    QCOMPARE(picker.currentDeviceID(), std::optional<quint32>(3));
    // The menu has closed by now. Its actions must still hold the mark on the unchanged default.
    QCOMPARE(entries(picker.deviceMenu()), (QList<Entry>{{"Speakers", true}, {"Headset", false}}));
}

void AudioOutputTest::pickerRefusedSwitch_data() {
    QTest::addColumn<FakeAudioOutput::SwitchAnswer>("answer");
    QTest::newRow("cannot be asked") << FakeAudioOutput::SwitchAnswer::refuseAtOnce;
    QTest::newRow("refused by the server later") << FakeAudioOutput::SwitchAnswer::refuseLater;
}

// In both rows the picker has to return the mark to 3. QTRY_COMPARE gives the refuseLater case
// time to answer after the click has returned.
void AudioOutputTest::pickerRefusedSwitch() {
    QFETCH(FakeAudioOutput::SwitchAnswer, answer);
    FakeAudioOutput audio;
    audio.setDevices({speakers, headset});
    audio.setDefault(3);
    audio.switchAnswer = answer;
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    QVERIFY(clickPicker(picker, [](QMenu* menu) { clickEntry(menu, 1); }));
    QCOMPARE(audio.switchRequests, QList<quint32>{7});
    // A switch that did not happen does not leave the mark on the chosen device.
    QTRY_COMPARE(picker.currentDeviceID(), std::optional<quint32>(3));
    QCOMPARE(entries(picker.deviceMenu()), (QList<Entry>{{"Speakers", true}, {"Headset", false}}));
}

void AudioOutputTest::pickerReadsTheListWhenItOpens() {
    FakeAudioOutput audio;
    audio.setDevices({speakers});
    audio.setDefault(3);
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(picker.devices().size(), 1);

    // Plugged in (and made the default elsewhere) while the button is on screen.
    audio.setDevices({speakers, headset});
    // Both changes happen while the menu is closed. The next opening must show the new list and
    // the new default, not the one read at construction.
    audio.setDefault(7);
    QList<Entry> shown;
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, (QList<Entry>{{"Speakers", false}, {"Headset", true}}));

    // Gone again: choosing it from a stale list would switch nothing.
    audio.setDevices({speakers});
    audio.setDefault(3);
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, (QList<Entry>{{"Speakers", true}}));
}

// An ampersand is shown as-is rather than becoming a mnemonic marker, markup is shown as literal
// text, and a tab or line break becomes a single space.
void AudioOutputTest::pickerShowsNamesLiterally_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shownText");
    QTest::newRow("ampersand") << "Tom & Jerry's DAC"
                               << "Tom & Jerry's DAC";
    QTest::newRow("markup") << "<b>Loud</b>"
                            << "<b>Loud</b>";
    QTest::newRow("tab and line break") << "USB\tAudio\nOut"
                                        << "USB Audio Out";
}

void AudioOutputTest::pickerShowsNamesLiterally() {
    QFETCH(QString, description);
    QFETCH(QString, shownText);
    FakeAudioOutput audio;
    audio.setDevices({{5, QStringLiteral("sink"), description}});
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Read without opening the menu, so the picker must fill it before the first click.
    QAction* action = picker.deviceMenu()->actions().value(0);
    QVERIFY(action);
    // QMenu strips single "&" markers from what it draws; iconText() is that text.
    QCOMPARE(action->iconText(), shownText);
    // A description containing "&" must not give the action a keyboard shortcut.
    QVERIFY(action->shortcut().isEmpty());
}

void AudioOutputTest::pulseWithoutServerIsUnavailable() {
    // Nothing listens at this path. The "unix:" prefix in PULSE_SERVER names a local socket.
    const QString socket = QDir(testEnvironment().root()).filePath(QStringLiteral("no-server"));
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    LogCapture logs;
    {
        // Scoped so that the backend is destroyed before PULSE_SERVER is unset.
        PulseAudioOutput audio;
        QElapsedTimer clock;
        clock.start();
        audio.start();
        // start() must return without waiting for the connection. The failure is reported later,
        // as exactly one AudioOutput log line within 5 seconds.
        QVERIFY2(clock.elapsed() < 1000, "start() waited for the server");
        QTRY_COMPARE_WITH_TIMEOUT(logs.messages(QStringLiteral("AudioOutput")).size(), 1, 5000);
        QVERIFY(
            logs.messages().constFirst().startsWith(QStringLiteral("No sound server reachable")));

        // After the failure, every query reports nothing and every setter returns false.
        QVERIFY(!audio.isAvailable());
        QVERIFY(audio.outputDevices().isEmpty());
        QCOMPARE(audio.defaultDeviceID(), std::nullopt);
        QCOMPARE(audio.volume(), std::nullopt);
        QVERIFY(!audio.setDefaultDevice(0));
        QVERIFY(!audio.setVolume(0.5));

        // Trying again is as quiet as the first failure was loud: one line per run.
        audio.stop();
        audio.start();
        // The waits let any asynchronous reconnect attempts finish, so the count below would
        // include a second log line if one were written.
        QTest::qWait(100);
        audio.start();
        QTest::qWait(100);
        QCOMPARE(logs.messages(QStringLiteral("AudioOutput")).size(), 1);
        QVERIFY(!audio.isAvailable());
    }
    qunsetenv("PULSE_SERVER");
}

void AudioOutputTest::pulseWithSilentServerNeverBlocks() {
    // A socket that accepts the connection and never says a word.
    QLocalServer server;
    // Restricts the listening socket to the current user.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString socket = QDir(testEnvironment().root()).filePath(QStringLiteral("silent"));
    QVERIFY(server.listen(socket));
    QList<QLocalSocket*> accepted;
    // Collecting the accepted sockets lets the test wait until the client has really connected.
    connect(&server, &QLocalServer::newConnection, this, [&] {
        while (QLocalSocket* client = server.nextPendingConnection())
            accepted.append(client);
    });
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    {
        PulseAudioOutput audio;
        QSignalSpy available(&audio, &AudioOutput::availableChanged);
        QElapsedTimer clock;
        clock.start();
        audio.start();
        // The client is connected, but the server never writes, so no handshake can complete and
        // nothing may become available.
        QTRY_VERIFY(!accepted.isEmpty());
        QVERIFY(!audio.isAvailable());
        QVERIFY(audio.outputDevices().isEmpty());
        QVERIFY(!audio.setVolume(1));
        audio.stop();
        // The measured time covers start, the wait for the connection and stop, so stop must not
        // wait for the silent server either.
        QVERIFY2(clock.elapsed() < 3000, "the client waited for the silent server");
        // Availability never became true, so availableChanged must never have been emitted.
        QVERIFY(available.isEmpty());
    }
    qunsetenv("PULSE_SERVER");
}

TARVELO_TEST_MAIN(AudioOutputTest)
#include "tst_audiooutput.moc"
