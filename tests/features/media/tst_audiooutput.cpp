/*
 * Tests the audio output picker widget against a fake output layer, and the PulseAudio client
 * against a missing server, a silent socket and a real pulseaudio daemon. Each picker test fills a
 * FakeAudioOutput with devices and a default, shows the picker, and opens its menu through
 * clickPicker; the rows are then compared as Entry values, where an icon on the action marks the
 * default. Each pulse test points the client at a server by setting PULSE_SERVER before
 * PulseAudioOutput is created, and unsets it only after that object is gone. Log lines in the
 * AudioOutput category are counted with LogCapture, which is set up before the client starts.
 */
#include "fakes/FakeAudioOutput.h"
#include "features/media/AudioOutputPicker.h"
#include "harness/PulseServer.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/audio/PulseAudioOutput.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

// Lets std::optional<quint32> serve as a QTest data column, so QFETCH and QCOMPARE can handle "no
// default" as an empty optional.
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// Identifier 3 is the one the tests pass to setDefault and expect in switchRequests when the
// speakers are meant.
const AudioOutputDevice speakers{3, QStringLiteral("alsa_output.speakers"),
                                 QStringLiteral("Speakers")};
// Identifier 7 is the headset's, so a switch request of {7} means the second menu row was chosen.
const AudioOutputDevice headset{7, QStringLiteral("bluez_sink.headset"), QStringLiteral("Headset")};
// Identifier 0 with an empty description checks that 0 still counts as a device and that the name
// is shown in place of the missing description.
const AudioOutputDevice nullSink{0, QStringLiteral("null"), QString()};

// One menu row as a test sees it: its text, and whether it carries the default mark. The defaulted
// comparison lets whole QList<Entry> values go into QCOMPARE.
struct Entry {
    QString text;
    bool marked;
    bool operator==(const Entry&) const = default;
};

// Keeps the menu's order, and records a row as marked when its action has a non-null icon, because
// the icon is how the default is told apart.
QList<Entry> entries(const QMenu* menu) {
    QList<Entry> out;
    for (const QAction* action : menu->actions())
        out.append({action->text(), !action->icon().isNull()});
    return out;
}

// Clicks the picker, which opens its menu in a modal loop, and runs `whileOpen`
// once the menu is on screen. The menu is closed afterwards if still open.
bool clickPicker(AudioOutputPicker& picker, const std::function<void(QMenu*)>& whileOpen) {
    // Set only once the menu was seen open and whileOpen has run, so a menu that never opened
    // makes the caller's QVERIFY fail instead of passing silently.
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    // Runs inside the menu's modal loop. It waits until the picker's menu is both the active popup
    // and visible, so whileOpen never sees a menu that exists but is not yet shown. The timer is
    // stopped before the callback so a later timeout cannot run it a second time.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = picker.deviceMenu();
        if (QApplication::activePopupWidget() != menu || !menu->isVisible())
            return;
        poll.stop();
        whileOpen(menu);
        // whileOpen may already have closed the menu by clicking a row. Otherwise it is closed
        // here, which ends the modal loop so mouseClick can return.
        if (menu->isVisible())
            menu->close();
        ran = true;
    });
    poll.start();
    // This call does not return until the menu's loop ends, and the 5 ms poll fires inside that
    // loop; ran is read only afterwards.
    QTest::mouseClick(&picker, Qt::LeftButton);
    return ran;
}

// value() gives null for an index past the end, so a missing row fails the QVERIFY instead of
// crashing. The click lands in the middle of the row's geometry, in the menu's own coordinates.
void clickEntry(QMenu* menu, int index) {
    QAction* action = menu->actions().value(index);
    QVERIFY(action);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// A socket that takes connections and never says a word, the sound server's
// address while it lives.
struct SilentServer {
    // Accepted sockets are kept and never read or written, so a client that connects gets no
    // reply. Their count tells how many connection attempts were made.
    QLocalServer server;
    QList<QLocalSocket*> accepted;
    bool listening = false;

    explicit SilentServer(const QString& name) {
        // Limits the socket to the current user.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const QString socket = QDir(testEnvironment().root()).filePath(name);
        // Stays false if the socket cannot be created; each test checks this before relying on the
        // server.
        listening = server.listen(socket);
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* client = server.nextPendingConnection())
                accepted.append(client);
        });
        // Uses the "unix:" form with the socket path, so a PulseAudioOutput created after this
        // object connects here and nowhere else.
        qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    }
    // Removes the variable so later tests do not inherit this socket; the client must be destroyed
    // first, which the tests do by scoping it inside this object's lifetime.
    ~SilentServer() { qunsetenv("PULSE_SERVER"); }
};

QStringList descriptions(const AudioOutput& audio) {
    QStringList out;
    for (const AudioOutputDevice& device : audio.outputDevices())
        out.append(device.description);
    return out;
}

// Returns nullopt both when no default is set and when the default identifier matches none of the
// listed devices.
std::optional<QString> defaultDescription(const AudioOutput& audio) {
    for (const AudioOutputDevice& device : audio.outputDevices()) {
        if (audio.defaultDeviceID() == device.id)
            return device.description;
    }
    return std::nullopt;
}

// A missing value never counts as near. The 0.01 tolerance absorbs rounding, so a volume read back
// as 0.3999 still matches 0.4.
bool near(std::optional<double> value, double expected) {
    return value && std::abs(*value - expected) < 0.01;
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
    void pulseRetriesOnOneThread();
    void pulseWithSilentServerNeverBlocks();
    void pulseReconnectsAndReadsMute();
};

// The rows cover an empty list, the default first or second, no default, a default (9) that no
// listed device has, and identifier 0 being marked.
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
    QTest::newRow("default not in the list marks nothing")
        << two << std::optional<quint32>(9)
        << QList<Entry>{{"Speakers", false}, {"Headset", false}};
    // Identifier 0 is a real device; the name stands in for a missing description.
    QTest::newRow("device 0 is marked")
        << QList<AudioOutputDevice>{nullSink, speakers} << std::optional<quint32>(0)
        << QList<Entry>{{"null", true}, {"Speakers", false}};
}

// The picker's own view of devices and default is checked before the menu opens. The final check
// shows that opening the menu and reading it sends no switch request.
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

    QCOMPARE(picker.devices(), devices);
    QCOMPARE(picker.currentDeviceID(), defaultID);
    QList<Entry> shown;
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, expected);
    QVERIFY(audio.switchRequests.isEmpty());
}

void AudioOutputTest::pickerSwitchesThroughTheLayer() {
    FakeAudioOutput audio;
    audio.setDevices({speakers, headset});
    audio.setDefault(3);
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Row 1 is the headset, so exactly one request for 7 is expected; the fake applies it, and
    // both the layer and the picker then report 7.
    QVERIFY(clickPicker(picker, [](QMenu* menu) { clickEntry(menu, 1); }));
    QCOMPARE(audio.switchRequests, QList<quint32>{7});
    QCOMPARE(audio.defaultDeviceID(), std::optional<quint32>(7));
    QCOMPARE(picker.currentDeviceID(), std::optional<quint32>(7));

    QList<Entry> shown;
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, (QList<Entry>{{"Speakers", false}, {"Headset", true}}));

    // A switch made elsewhere moves the mark too.
    audio.setDefault(3);
    // QCOMPARE rather than QTRY: the picker is expected to follow a default changed on the layer's
    // side without waiting for the event loop.
    QCOMPARE(picker.currentDeviceID(), std::optional<quint32>(3));
}

void AudioOutputTest::pickerChoosingTheDefaultAsksAgain() {
    FakeAudioOutput audio;
    audio.setDevices({speakers, headset});
    audio.setDefault(3);
    AudioOutputPicker picker(&audio);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Choosing the row that is already marked still sends a request for 3, and the mark stays
    // where it was.
    QVERIFY(clickPicker(picker, [](QMenu* menu) { clickEntry(menu, 0); }));
    QCOMPARE(audio.switchRequests, QList<quint32>{3});
    QCOMPARE(picker.currentDeviceID(), std::optional<quint32>(3));
    // The menu is read directly after it has closed, which shows that its rows stay in place
    // between openings.
    QCOMPARE(entries(picker.deviceMenu()), (QList<Entry>{{"Speakers", true}, {"Headset", false}}));
}

void AudioOutputTest::pickerRefusedSwitch_data() {
    // The two rows differ only in when the fake refuses: at once, or later.
    QTest::addColumn<FakeAudioOutput::SwitchAnswer>("answer");
    QTest::newRow("cannot be asked") << FakeAudioOutput::SwitchAnswer::refuseAtOnce;
    QTest::newRow("refused by the server later") << FakeAudioOutput::SwitchAnswer::refuseLater;
}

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
    // The request for 7 is recorded even though it is refused.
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
    // Confirms the starting list has one device, so the later openings show the picker rebuilding
    // it.
    QCOMPARE(picker.devices().size(), 1);

    // Plugged in (and made the default elsewhere) while the button is on screen.
    audio.setDevices({speakers, headset});
    audio.setDefault(7);
    QList<Entry> shown;
    // The devices and the default change while the menu is closed; the rows seen at the next
    // opening prove the list is read again then, and not cached from construction.
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, (QList<Entry>{{"Speakers", false}, {"Headset", true}}));

    // Gone again: choosing it from a stale list would switch nothing.
    audio.setDevices({speakers});
    audio.setDefault(3);
    QVERIFY(clickPicker(picker, [&](QMenu* menu) { shown = entries(menu); }));
    QCOMPARE(shown, (QList<Entry>{{"Speakers", true}}));
}

void AudioOutputTest::pickerShowsNamesLiterally_data() {
    // Each row pairs a device description with the text the menu is expected to draw: ampersands
    // and markup stay as they are, tab and line break become spaces.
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

    // The first row is read without opening the menu, so it is the menu the picker builds when the
    // list is set.
    QAction* action = picker.deviceMenu()->actions().value(0);
    QVERIFY(action);
    // QMenu strips single "&" markers from what it draws; iconText() is that text.
    QCOMPARE(action->iconText(), shownText);
    // An empty shortcut shows the description produced no key binding.
    QVERIFY(action->shortcut().isEmpty());
}

void AudioOutputTest::pulseWithoutServerIsUnavailable() {
    // A socket path under the test root that nothing listens on, so every connection attempt
    // fails.
    const QString socket = QDir(testEnvironment().root()).filePath(QStringLiteral("no-server"));
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    LogCapture logs;
    {
        PulseAudioOutput audio;
        QElapsedTimer clock;
        clock.start();
        audio.start();
        // Less than a second proves start() does not connect synchronously; the failure is
        // reported later, through the log.
        QVERIFY2(clock.elapsed() < 1000, "start() waited for the server");
        QTRY_COMPARE_WITH_TIMEOUT(logs.messages(QStringLiteral("AudioOutput")).size(), 1, 5000);
        QVERIFY(
            logs.messages().constFirst().startsWith(QStringLiteral("No sound server reachable")));

        QVERIFY(!audio.isAvailable());
        QVERIFY(audio.outputDevices().isEmpty());
        QCOMPARE(audio.defaultDeviceID(), std::nullopt);
        QCOMPARE(audio.volume(), std::nullopt);
        // Identifier 0 is a valid device elsewhere in these tests, so this false comes from having
        // no server, not from a bad identifier.
        QVERIFY(!audio.setDefaultDevice(0));
        QVERIFY(!audio.setVolume(0.5));

        // Trying again is as quiet as the first failure was loud: one line per run.
        audio.stop();
        audio.start();
        QTest::qWait(100);
        audio.start();
        QTest::qWait(100);
        QCOMPARE(logs.messages(QStringLiteral("AudioOutput")).size(), 1);
        QVERIFY(!audio.isAvailable());
    }
    // Unset only after the scope has destroyed the client, so the client never sees the variable
    // disappear while it is running.
    qunsetenv("PULSE_SERVER");
}

void AudioOutputTest::pulseRetriesOnOneThread() {
    // Every attempt gives up after a short wait, the next one follows a
    // moment later.
    SilentServer server(QStringLiteral("mute"));
    QVERIFY(server.listening);
    {
        PulseAudioOutput audio;
        // A 20 ms connect timeout and a 5 ms retry delay let many attempts fit into the 400 ms
        // wait below.
        audio.setConnectTimeoutMs(20);
        audio.setRetryDelaysMs({5});
        // The client threads libpulse runs, as the process lists them.
        std::atomic_bool sampling{true};
        // Holds thread ids, not names; the set merges repeated sightings of the same thread. It is
        // read only after join(), so the sampler is the only thread that writes it.
        std::set<std::string> clientThreads;
        std::thread sampler([&] {
            namespace fs = std::filesystem;
            while (sampling) {
                std::error_code error;
                // Each entry under /proc/self/task is a thread of this process, and its comm file
                // holds the thread name. A missing or vanished entry just ends the loop through
                // the error code.
                for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
                    std::ifstream comm(task.path() / "comm");
                    std::string name;
                    if (std::getline(comm, name) && name == "threaded-ml")
                        clientThreads.insert(task.path().filename().string());
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        audio.start();
        QTest::qWait(400);
        sampling = false;
        sampler.join();
        QVERIFY(!audio.isAvailable());
        // At least three attempts must be seen, so that a client starting a new thread per attempt
        // would show up as several distinct ids.
        QVERIFY2(server.accepted.size() >= 3, "too few attempts to tell");
        QCOMPARE(clientThreads.size(), size_t(1));
        audio.stop();
    }
}

void AudioOutputTest::pulseWithSilentServerNeverBlocks() {
    SilentServer server(QStringLiteral("silent"));
    QVERIFY(server.listening);
    {
        PulseAudioOutput audio;
        // The spy records every availability change. It must stay empty, because the client never
        // becomes available.
        QSignalSpy available(&audio, &AudioOutput::availableChanged);
        QElapsedTimer clock;
        clock.start();
        audio.start();
        // Waiting until the server has accepted a socket makes sure the client is really blocked
        // on a connection when the checks below run.
        QTRY_VERIFY(!server.accepted.isEmpty());
        QVERIFY(!audio.isAvailable());
        QVERIFY(audio.outputDevices().isEmpty());
        QVERIFY(!audio.setVolume(1));
        audio.stop();
        // Three seconds covers start, the checks and stop() together, with the default timeouts,
        // so stop() must not wait on the silent connection either.
        QVERIFY2(clock.elapsed() < 3000, "the client waited for the silent server");
        QVERIFY(available.isEmpty());
    }
}

void AudioOutputTest::pulseReconnectsAndReadsMute() {
    // Both tools are needed: the daemon to serve, and pactl to change the mute from outside the
    // client.
    if (PulseServer::program().isEmpty() || PulseServer::control().isEmpty())
        QSKIP("pulseaudio and pactl are not installed");
    PulseServer server;
    qputenv("PULSE_SERVER", QByteArray("unix:") + server.socket().toUtf8());
    LogCapture logs;
    {
        PulseAudioOutput audio;
        // Increasing retry delays; the client starts before the server, so these retries are what
        // find it.
        audio.setRetryDelaysMs({50, 100, 200});
        QSignalSpy volumes(&audio, &AudioOutput::volumeChanged);

        // Started before the server, as at login.
        audio.start();
        QTest::qWait(200);
        QVERIFY(!audio.isAvailable());
        QVERIFY(server.start());
        // Up to ten seconds for the daemon to start and for the client to connect and read the
        // sink.
        QTRY_VERIFY_WITH_TIMEOUT(audio.isAvailable() && near(audio.volume(), 0.4), 10000);
        QCOMPARE(descriptions(audio), QStringList({"Speakers", "Headset"}));
        QCOMPARE(defaultDescription(audio), std::optional<QString>("Speakers"));
        // Muted at 40 %: the level stays, the mute is told apart.
        QVERIFY(audio.isMuted());

        // Unmuting elsewhere is announced with the volume.
        volumes.clear();
        QVERIFY(server.pactl(
            {QStringLiteral("set-sink-mute"), QStringLiteral("speakers"), QStringLiteral("0")}));
        QTRY_VERIFY(!volumes.isEmpty());
        // As the test reads the signal, argument 0 is the volume and argument 1 the mute flag, so
        // unmuting is reported with the level unchanged at 0.4.
        QCOMPARE(volumes.constLast().at(1).toBool(), false);
        QVERIFY(near(volumes.constLast().at(0).toDouble(), 0.4));
        QVERIFY(!audio.isMuted());

        // The server goes away...
        server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!audio.isAvailable(), 5000);
        QVERIFY(audio.outputDevices().isEmpty());
        QCOMPARE(audio.volume(), std::nullopt);
        // With no server the client reports not muted, not the last known state.
        QVERIFY(!audio.isMuted());

        // ...and comes back: everything is published again.
        QVERIFY(server.start());
        QTRY_VERIFY_WITH_TIMEOUT(audio.isAvailable() && near(audio.volume(), 0.4), 10000);
        QCOMPARE(descriptions(audio), QStringList({"Speakers", "Headset"}));
        QVERIFY(audio.isMuted());
        // The write must be accepted, and QTRY then waits for the new level to be read back.
        QVERIFY(audio.setVolume(0.25));
        QTRY_VERIFY(near(audio.volume(), 0.25));

        const QStringList lines = logs.messages(QStringLiteral("AudioOutput"));
        QCOMPARE(lines.filter(QStringLiteral("Lost the connection")).size(), 1);
        // Only one "unreachable" line, although connection attempts fail both before the first
        // start and after the stop: the failed reconnects after a lost connection add no line of
        // their own.
        QCOMPARE(lines.filter(QStringLiteral("No sound server reachable")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("Connected to the sound server")).size(), 2);

        // Stopped, it seeks no server any more.
        audio.stop();
        server.stop();
        QVERIFY(server.start());
        // 400 ms is well past all the retry delays, so a client that kept retrying after stop()
        // would have reconnected by then.
        QTest::qWait(400);
        QVERIFY(!audio.isAvailable());
    }
    qunsetenv("PULSE_SERVER");
}

TARVELO_TEST_MAIN(AudioOutputTest)
#include "tst_audiooutput.moc"
