// Measures Tarvelo side by side with the floor panel (FloorPanel.cpp), each
// on its own private X server and session bus, in the same rounds, and
// prints what it measured and Tarvelo's ratio to the floor (median of the
// rounds).
//
//   tarvelo-bench --tarvelo build/tarvelo --floor build/bench/tarvelo-floor [--rounds 3]
//                 [--before path/to/an/earlier/tarvelo]
//
// With --before, an earlier build is measured in the same rounds too, and
// its figures and ratios are printed beside the current ones.
// Two scenarios, each started fresh:
// - defaults (onboarding done, nothing else set): time from the start of the
//   process to its first window mapped, resident and proportional memory, and
//   CPU and wakeups while collapsed;
// - everything: every feature on, a player playing (mpv with its MPRIS
//   script), three stock symbols served by a local quote server. CPU and
//   wakeups collapsed, with the hover bar open and with the expanded panel
//   (the first panel, now playing) shown; the resident memory before and
//   after visiting every panel (Ctrl+Tab) and collapsing; the quote requests
//   per symbol in the first 16 s.
// The pointer, wheel and keys are driven with xdotool, as a user would.
// Wakeups are the context switches of all the process's threads; CPU is
// their time on a processor over the wall time.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The size given to Xvfb. The pointer positions below derive from it: for example, the hover point
// is x = 1512 / 2 = 756 at y = 3, and the parking point is y = 982 - 50 = 932.
constexpr int kScreenWidth = 1512;
constexpr int kScreenHeight = 982;
// Written into the stock list file, and used again as the keys into QuoteServer::requests. Each
// name must match the text the server cuts out of the request path, or its count reads as zero.
const QStringList kSymbols = {QStringLiteral("AAPL"), QStringLiteral("MSFT"),
                              QStringLiteral("NVDA")};

// Progress goes to stderr, so stdout carries only the results table.
void say(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Runs the event loop for a while (the quote server answers meanwhile).
void wait(int ms) {
    // The remaining time, at least 1 ms, caps each processEvents call, so the loop neither spins
    // nor overshoots much. The benchmark never calls exec(), so the quote server's sockets are
    // served only inside these waits.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        std::max<int>(1, int(ms - clock.elapsed())));
}

// A local quote service that answers every chart request and counts them
// per symbol.
class QuoteServer final : public QObject {
public:
    QuoteServer() {
        // Listening without a port lets the system pick a free one; address() reads it back for
        // the settings.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection per signal. Each lambda has its socket as context, so
            // it goes away with the socket, and deleteLater frees the socket once the client
            // disconnects.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    // Counts complete chart requests per symbol from the moment the server is created. It is read
    // after the subject's 6 s wait and 10 s sample.
    std::map<QString, int> requests;

private:
    void serve(QTcpSocket* socket) {
        const QByteArray head = socket->readAll();
        // A read that lacks the blank line ending the header gets no answer.
        if (!head.contains("\r\n\r\n"))
            return;
        // A request line such as "GET /v8/finance/chart/MSFT?range=1d HTTP/1.1" splits on spaces,
        // so the path is item 1. The symbol is the text after the prefix up to '?', here "MSFT".
        // Any other path gets a 404 with an empty body and is not counted.
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray path = line.size() > 1 ? line.at(1) : QByteArray();
        const QByteArray prefix = "/v8/finance/chart/";
        QByteArray body;
        QByteArray status = "404 Not Found";
        if (path.startsWith(prefix)) {
            const QString symbol = QString::fromLatin1(path.mid(prefix.size()).split('?').first());
            ++requests[symbol];
            status = "200 OK";
            body = R"({"chart":{"result":[{"meta":{"currency":"USD","regularMarketPrice":101.5,)"
                   R"("chartPreviousClose":100}}],"error":null}})";
        }
        // Content-Length is taken from the body, and the connection is closed after each reply, so
        // every request arrives on a fresh connection.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
};

// A private X server and session bus with a fresh home.
class Session {
public:
    Session() {
        // Makes the home and the config, data and cache folders that environment() points at, so
        // writeSettings and writeStocks can write into them before the subject starts.
        m_home = m_dir.filePath(QStringLiteral("home"));
        for (const char* sub : {"", "/.config/tarvelo", "/.local/share/Tarvelo", "/.cache"})
            QDir().mkpath(m_home + QLatin1String(sub));
        QDir().mkpath(runtimeDir());
        // Owner-only access, as programs expect of XDG_RUNTIME_DIR.
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Takes the first display number from 70 to 199 that has neither a lock file nor a socket.
        // When every one is taken, m_display stays empty.
        for (int n = 70; n < 200; ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                m_display = QStringLiteral(":%1").arg(n);
                break;
            }
        }
        m_x.setProgram(QStringLiteral("Xvfb"));
        // Screen 0 at 1512x982 and depth 24, with no TCP listener. -noreset keeps the server from
        // resetting when its last client leaves, as each short xdotool run does.
        m_x.setArguments({m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-noreset")});
        m_x.setStandardOutputFile(QProcess::nullDevice());
        m_x.setStandardErrorFile(QProcess::nullDevice());
        m_x.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + m_display.mid(1);
        // The socket file is the sign that the server is ready. The wait lasts up to 500 × 10 ms =
        // 5 s and goes on even if the file never appears.
        for (int i = 0; i < 500 && !QFile::exists(socket); ++i)
            QThread::msleep(10);
        const QString bus = m_dir.filePath(QStringLiteral("bus"));
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--address=unix:path=") + bus});
        m_bus.setStandardOutputFile(QProcess::nullDevice());
        m_bus.setStandardErrorFile(QProcess::nullDevice());
        m_bus.start();
        // Likewise waits up to 5 s for the bus socket file.
        for (int i = 0; i < 500 && !QFile::exists(bus); ++i)
            QThread::msleep(10);
        m_busAddress = QStringLiteral("unix:path=") + bus;
    }
    ~Session() {
        // The bus stops first, then the X server. Each gets 3 s to end on SIGTERM before it is
        // killed.
        for (QProcess* p : {&m_bus, &m_x}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("run")); }
    QString display() const { return m_display; }
    QString home() const { return m_home; }

    QProcessEnvironment environment() const {
        // The system environment with the display, bus, home and XDG folders pointed into this
        // session, so a program reads the files written here and not the user's own. Forcing xcb
        // and removing WAYLAND_DISPLAY keeps Qt on Xvfb.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
        return env;
    }

    // Runs a short helper (xdotool) to its end.
    void run(const QString& program, const QStringList& arguments) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, arguments);
        // Waits up to 5 s; how the helper ended is not checked.
        p.waitForFinished(5000);
    }
    void pointer(int x, int y) const {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    }
    void key(const QString& keys) const {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }
    void wheelDown() const {
        // Button 5 is the X wheel-down button.
        run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")});
    }

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_display;
    QString m_busAddress;
    QProcess m_x;
    QProcess m_bus;
};

// The process under measure.
class Subject {
public:
    // Starts the program; returns the milliseconds until its first window was
    // mapped, or nothing when none was within 20 s.
    std::optional<double> start(const Session& session, const QString& program) {
        int screen = 0;
        // Connects to the X server before the program starts, and selects SubstructureNotify on
        // the root, so a MapNotify for any top-level window reaches this connection.
        xcb_connection_t* c = xcb_connect(qPrintable(session.display()), &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return std::nullopt;
        }
        xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root->root, XCB_CW_EVENT_MASK, &mask);
        // Waits for a reply to a round trip, so the event mask is in force before the clock starts
        // and no map is missed.
        xcb_aux_sync(c);

        m_process.setProcessEnvironment(session.environment());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        m_process.start(program, {});
        std::optional<double> mapped;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        // Drains the queued events, then waits on the connection's descriptor for at most 5 ms
        // before polling again. Masking with 0x7f drops the bit that marks sent events. The first
        // MapNotify is stored in milliseconds from nanoseconds; after 20 s the result stays empty.
        while (!mapped && clock.elapsed() < 20000) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped)
                    mapped = clock.nsecsElapsed() / 1e6;
                free(event);
            }
            if (!mapped)
                poll(&fd, 1, 5);
        }
        xcb_disconnect(c);
        return mapped;
    }
    ~Subject() {
        // Sends SIGTERM, then kills the program if it is still running after 5 s.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // QProcess gives 0 when no process runs.
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    static void xcb_aux_sync(xcb_connection_t* c) {
        // GetInputFocus is used only as a cheap round trip; its reply is freed unread.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    QProcess m_process;
};

struct Counters {
    // Process CPU time in nanoseconds, user plus system.
    double cpuNs = 0;
    // Context switches per thread.
    std::map<QString, double> switches;
};

// Time on a processor (the process's, which keeps that of threads that
// ended) and context switches of every live thread.
Counters counters(qint64 pid) {
    Counters total;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command, which may hold spaces: state is field 3,
        // utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
        total.cpuNs = ticks * 1e9 / double(sysconf(_SC_CLK_TCK));
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // Voluntary and involuntary switches are summed per thread id. A thread that ends between the
    // listing and the open is skipped.
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                total.switches[tid] += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        }
    }
    return total;
}

struct Load {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

Load sample(qint64 pid, int ms) {
    const Counters before = counters(pid);
    QElapsedTimer clock;
    clock.start();
    wait(ms);
    const Counters after = counters(pid);
    // Wall time is measured around the wait itself, so ratios use the real length of the sample,
    // not the nominal ms.
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Threads that ended during the sample take their counts with them; a
    // thread that came during it counts from zero.
    double switches = 0;
    // Only threads alive at the end count. For example, a thread at 40 switches before and 90
    // after adds 50.
    for (const auto& [tid, count] : after.switches) {
        const auto earlier = before.switches.find(tid);
        switches += count - (earlier == before.switches.end() ? 0 : earlier->second);
    }
    // For example, 0.2 s of CPU over 10 s gives 100 × 0.2e9 / 1e9 / 10 = 2 %, and 500 switches
    // over 10 s give 50 wakeups/s.
    return {100.0 * (after.cpuNs - before.cpuNs) / 1e9 / seconds, switches / seconds};
}

struct Memory {
    double rssMB = 0;
    double pssMB = 0;
};

Memory memory(qint64 pid) {
    Memory m;
    // smaps_rollup sums the process's mappings in kB. When the file cannot be opened, as once the
    // process has ended, both figures stay 0.
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Takes the first word after the colon. For example, "Rss:   51200 kB" gives 51200, and
        // 51200 / 1024 = 50 MB.
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0);
        if (line.startsWith("Rss:"))
            m.rssMB = value.toDouble() / 1024;
        else if (line.startsWith("Pss:"))
            m.pssMB = value.toDouble() / 1024;
    }
    return m;
}

void writeSettings(const Session& session, const QJsonObject& settings) {
    // Written before the subject starts, since the subject reads its settings at start.
    QFile file(session.home() + QStringLiteral("/.config/tarvelo/settings.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(settings).toJson());
}

void writeStocks(const Session& session) {
    // Builds a JSON array with one object per symbol. Each id ends in the symbol's 1-based index,
    // so the ids differ, and the name is empty and the added time 0.
    QByteArray list = "[";
    for (int i = 0; i < kSymbols.size(); ++i) {
        list += (i ? "," : "") +
                QByteArrayLiteral("{\"id\":\"00000000-0000-4000-8000-00000000000") +
                QByteArray::number(i + 1) + "\",\"symbol\":\"" + kSymbols[i].toLatin1() +
                "\",\"name\":\"\",\"addedAt\":0}";
    }
    QFile file(session.home() + QStringLiteral("/.local/share/Tarvelo/stock_tickers.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(list + "]");
}

using Figures = std::map<QString, double>;

// One subject through the defaults scenario.
Figures defaults(const QString& program) {
    Figures f;
    Session session;
    // Only onboarding marked done, so the subject starts straight into its collapsed notch.
    writeSettings(session, {{QStringLiteral("hasCompletedOnboarding"), true}});
    Subject subject;
    const auto mapped = subject.start(session, program);
    // No window within 20 s leaves this subject's figures empty for the round, so that round adds
    // nothing to its medians.
    if (!mapped)
        return f;
    f[QStringLiteral("start to mapped, ms")] = *mapped;
    // Memory is read 6 s after the map and again after the 10 s idle sample, which is where the 16
    // s in the names comes from.
    wait(6000);
    const Memory m = memory(subject.pid());
    f[QStringLiteral("resident memory collapsed after 6 s, MB")] = m.rssMB;
    f[QStringLiteral("proportional memory collapsed after 6 s, MB")] = m.pssMB;
    const Load idle = sample(subject.pid(), 10000);
    f[QStringLiteral("collapsed: CPU %")] = idle.cpuPercent;
    f[QStringLiteral("collapsed: wakeups/s")] = idle.wakeupsPerSecond;
    // Again once what starts late (the first update check at 10 s) has run.
    const Memory settled = memory(subject.pid());
    f[QStringLiteral("resident memory collapsed after 16 s, MB")] = settled.rssMB;
    f[QStringLiteral("proportional memory collapsed after 16 s, MB")] = settled.pssMB;
    return f;
}

// One subject through the everything scenario.
Figures everything(const QString& program) {
    Figures f;
    Session session;
    QuoteServer quotes;
    // Every web service the subject can call points at the local server; any path other than the
    // chart path gets a 404.
    QJsonObject settings{{QStringLiteral("hasCompletedOnboarding"), true},
                         {QStringLiteral("quoteServiceAddress"), quotes.address()},
                         {QStringLiteral("forecastServiceAddress"), quotes.address()},
                         {QStringLiteral("geocodingServiceAddress"), quotes.address()},
                         {QStringLiteral("reverseGeocodingServiceAddress"), quotes.address()}};
    // Turns on each feature and each hover item by name.
    for (const char* key : {"mediaEnabled",         "fileShelfEnabled",      "hudEnabled",
                            "calendarEnabled",      "batteryEnabled",        "clipboardEnabled",
                            "systemMonitorEnabled", "weatherEnabled",        "pomodoroEnabled",
                            "todoEnabled",          "notesEnabled",          "stockTickerEnabled",
                            "timeEnabled",          "mirrorEnabled",         "showMediaInHover",
                            "showBatteryInHover",   "showWeatherInHover",    "showCalendarInHover",
                            "showPomodoroInHover",  "showSystemStatsInHover"})
        settings.insert(QLatin1String(key), true);
    writeSettings(session, settings);
    writeStocks(session);

    // The player starts 1.5 s before the subject, so it is already on the session bus when the
    // subject looks for players. mpv plays a generated 440 Hz tone, looped, with no video and a
    // null audio output.
    QProcess player;
    player.setProcessEnvironment(session.environment());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    player.start(QStringLiteral("mpv"),
                 {QStringLiteral("--no-video"), QStringLiteral("--ao=null"),
                  QStringLiteral("--loop-file=inf"), QStringLiteral("--no-terminal"),
                  QStringLiteral("--force-media-title=Bench Tone"),
                  QStringLiteral("av://lavfi:sine=frequency=440:duration=600")});
    wait(1500);

    Subject subject;
    // On a failed start the player is killed at once, so it does not outlive the session's bus and
    // display.
    if (!subject.start(session, program)) {
        player.kill();
        player.waitForFinished();
        return f;
    }
    const qint64 pid = subject.pid();
    wait(6000);
    const Load idle = sample(pid, 10000);
    f[QStringLiteral("all on, playing, collapsed: CPU %")] = idle.cpuPercent;
    f[QStringLiteral("all on, playing, collapsed: wakeups/s")] = idle.wakeupsPerSecond;
    // Read right after the 6 s wait and the 10 s sample, so these are the requests of the first 16
    // s after the map.
    for (const QString& symbol : kSymbols)
        f[QStringLiteral("quote requests for %1 in the first 16 s").arg(symbol)] =
            quotes.requests[symbol];
    // Resident memory before the hover bar and panels first open, the baseline of the later
    // comparison.
    const double before = memory(pid).rssMB;

    // The pointer goes to the top centre, 3 px down, which opens the hover bar. The 1.5 s wait
    // lets it settle before sampling.
    session.pointer(kScreenWidth / 2, 3);
    wait(1500);
    const Load hover = sample(pid, 10000);
    f[QStringLiteral("hover bar open: CPU %")] = hover.cpuPercent;
    f[QStringLiteral("hover bar open: wakeups/s")] = hover.wakeupsPerSecond;

    session.wheelDown();
    wait(1500);
    const Load panel = sample(pid, 10000);
    f[QStringLiteral("media panel shown: CPU %")] = panel.cpuPercent;
    f[QStringLiteral("media panel shown: wakeups/s")] = panel.wakeupsPerSecond;

    // 16 presses of Ctrl+Tab, 700 ms apart, step through every panel. Escape collapses the notch,
    // and the pointer moves near the bottom so the hover bar does not open again during the 45 s
    // wait.
    for (int i = 0; i < 16; ++i) {
        session.key(QStringLiteral("ctrl+Tab"));
        wait(700);
    }
    session.key(QStringLiteral("Escape"));
    session.pointer(kScreenWidth / 2, kScreenHeight - 50);
    wait(45000);
    f[QStringLiteral("resident memory before visiting the panels, MB")] = before;
    f[QStringLiteral("resident memory 45 s after visiting them, MB")] = memory(pid).rssMB;

    player.terminate();
    if (!player.waitForFinished(3000))
        player.kill();
    return f;
}

double median(std::vector<double> values) {
    // An empty list gives NaN, which ratioText prints as "-".
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // For example, {3, 1, 2} sorts to {1, 2, 3} and gives 2; {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    // The one-minute load average is the first field of the file; 0 when it cannot be read.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString tarvelo, floor, before;
    int rounds = 3;
    const QStringList args = app.arguments();
    // Arguments are read in flag-value pairs from index 1. An unknown flag and its value are
    // skipped, and a last argument with no value is ignored. Rounds are clamped: "50" gives 20,
    // and a non-number reads as 0 and gives 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--tarvelo"))
            tarvelo = args[i + 1];
        else if (args[i] == QLatin1String("--floor"))
            floor = args[i + 1];
        else if (args[i] == QLatin1String("--before"))
            before = args[i + 1];
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::clamp(args[i + 1].toInt(), 1, 20);
    }
    if (tarvelo.isEmpty() || floor.isEmpty()) {
        say(QStringLiteral("usage: tarvelo-bench --tarvelo PATH --floor PATH [--rounds N]"));
        return 2;
    }
    // Each tool must be on PATH, or the benchmark stops with status 2 before any session starts.
    for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "mpv"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            say(QStringLiteral("%1 is missing (make bench installs it)").arg(QLatin1String(tool)));
            return 2;
        }
    }

    // One start of each first, not counted: the first start of a program
    // after a build reads it from disk.
    for (const QString& program : {tarvelo, floor, before}) {
        // The earlier build is skipped here when no --before was given.
        if (program.isEmpty())
            continue;
        Session session;
        writeSettings(session, {{QStringLiteral("hasCompletedOnboarding"), true}});
        Subject subject;
        subject.start(session, program);
        wait(2000);
    }
    // Each map is keyed by measure name and holds one value per round in which that measure was
    // produced.
    std::map<QString, std::vector<double>> ours, theirs, ratios, earlier, earlierRatios;
    std::vector<double> loads;
    for (int round = 1; round <= rounds; ++round) {
        loads.push_back(loadAverage());
        say(QStringLiteral("round %1 of %2 (load %3)").arg(round).arg(rounds).arg(loads.back()));
        // The two subjects take turns, so a change of load reaches both.
        Figures t = defaults(tarvelo);
        Figures b = defaults(floor);
        // The everything figures have their own names, so merging them into the defaults map
        // overwrites nothing.
        for (const auto& [k, v] : everything(tarvelo))
            t[k] = v;
        for (const auto& [k, v] : everything(floor))
            b[k] = v;
        Figures e;
        if (!before.isEmpty()) {
            e = defaults(before);
            for (const auto& [k, v] : everything(before))
                e[k] = v;
        }
        // A ratio is kept only where the floor has the measure and its value is above zero. A
        // floor value of 0, such as no wakeups, leaves no ratio, and that row then prints "-".
        for (const auto& [k, v] : e) {
            earlier[k].push_back(v);
            if (b.count(k) && b[k] > 0)
                earlierRatios[k].push_back(v / b[k]);
        }
        for (const auto& [k, v] : t) {
            ours[k].push_back(v);
            if (b.count(k)) {
                // The floor's value is kept only for measures the current build also produced, so
                // both columns come from the same rounds.
                theirs[k].push_back(b[k]);
                if (b[k] > 0)
                    ratios[k].push_back(v / b[k]);
            }
        }
    }

    QTextStream out(stdout);
    out << QStringLiteral("Tarvelo against the floor panel, %1 rounds, median; load average %2\n")
               .arg(rounds)
               .arg(median(loads), 0, 'f', 2);
    const auto ratioText = [](double r) {
        return std::isfinite(r) ? QString::number(r, 'f', 2) : QStringLiteral("-");
    };
    // A negative width left-aligns the measure's name in 58 columns; the number columns are
    // right-aligned.
    out << QStringLiteral("%1 %2 %3 %4")
               .arg(QStringLiteral("measure"), -58)
               .arg(QStringLiteral("Tarvelo"), 10)
               .arg(QStringLiteral("floor"), 10)
               .arg(QStringLiteral("ratio"), 8);
    if (!before.isEmpty())
        out << QStringLiteral(" %1 %2")
                   .arg(QStringLiteral("before"), 10)
                   .arg(QStringLiteral("ratio"), 8);
    out << '\n';
    // Rows follow the current build's measures in key order, so a measure only the floor produced
    // does not appear.
    for (const auto& [k, v] : ours) {
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(k, -58)
                   .arg(median(v), 10, 'f', 2)
                   .arg(median(theirs[k]), 10, 'f', 2)
                   .arg(ratioText(median(ratios[k])), 8);
        if (!before.isEmpty())
            out << QStringLiteral(" %1 %2")
                       .arg(median(earlier[k]), 10, 'f', 2)
                       .arg(ratioText(median(earlierRatios[k])), 8);
        out << '\n';
    }
    return 0;
}
