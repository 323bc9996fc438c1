/*
 * Tests the X11 clipboard reader against a private Xvfb server and an in-process clipboard owner
 * that speaks the selection protocol over an xcb connection of its own. SelectionOwner takes
 * CLIPBOARD and answers TARGETS and format requests as its socket notifier fires. When data is
 * larger than its chunk size, it sends the data in INCR chunks, each one triggered by a
 * property-delete notification. readAndWait starts a read and waits on the finished signal with a
 * spy, so the reader and every owner are served by the same event loop in one thread. initTestCase
 * must find a free display and start Xvfb before any test, because every owner and reader connects
 * to m_display.
 */
#include "harness/TestEnvironment.h"
#include "platform/linux/X11SelectionReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using Status = Pasteboard::TextRead::Status;
using Format = std::pair<QByteArray, QByteArray>; // target, bytes
// Declared so that Status and format lists can be QTest columns, QFETCH types and QVariant
// payloads.
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(QList<Format>)

namespace {

// xcb allocates replies and events with malloc, so a unique_ptr holding one must release it with
// free.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A program that owns the CLIPBOARD selection on the test's X server, with a
// connection of its own, and answers requests the way real owners do:
// TARGETS, each offered target, and large data in chunks (INCR). One that
// does not answer stands for a hung program.
class SelectionOwner : public QObject {
public:
    // The connection is never checked for errors here; a bad display shows up later as a failed
    // round trip or a failed read.
    explicit SelectionOwner(const QByteArray& display) {
        m_connection = xcb_connect(display.constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // A 1x1 input-only window under the root; it is never mapped and only gives the owner a
        // window id to own the selection with.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Parented to this object, and watches the connection's descriptor so that process runs
        // from the Qt event loop whenever the server sends something.
        m_notifier =
            new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SelectionOwner::process);
    }
    ~SelectionOwner() override {
        // Deleted before the disconnect so the notifier stops watching the descriptor before xcb
        // closes it.
        delete m_notifier;
        xcb_disconnect(m_connection);
    }

    // Takes the clipboard with these formats. Data longer than `chunk` bytes
    // goes in chunks of that size, announced with `hint` (-1: the real size).
    void offer(const QList<Format>& formats, int chunk = 0, qint64 hint = -1) {
        // These are read later by onRequest and send, when the requests arrive through the event
        // loop.
        m_formats = formats;
        m_chunk = chunk;
        m_hint = hint;
        xcb_set_selection_owner(m_connection, m_window, atom("CLIPBOARD"), XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        // Round trip, so the server has made it the owner before a read starts.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // When false, requests are still counted but never answered, so the requestor gets no
    // SelectionNotify. requests counts every SelectionRequest received.
    bool answers = true;
    int requests = 0;

private:
    // Interns with only_if_exists set to 0, so unknown names are created, and each call is a
    // blocking round trip; NONE is returned if no reply comes back.
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void process() {
        // Drains every queued event, since one readable notification can leave several events in
        // xcb's buffer.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The high bit marks events delivered through SendEvent; masking it lets those match
            // the same types.
            const uint8_t type = event->response_type & ~0x80;
            if (type == XCB_SELECTION_REQUEST)
                onRequest(reinterpret_cast<xcb_selection_request_event_t*>(event));
            else if (type == XCB_PROPERTY_NOTIFY)
                onProperty(reinterpret_cast<xcb_property_notify_event_t*>(event));
            std::free(event);
        }
        // One flush sends all property changes and notifies that the handlers queued.
        xcb_flush(m_connection);
    }

    // For TARGETS, the reply is TARGETS itself followed by each offered format, as 32-bit atoms:
    // offering UTF8_STRING and STRING writes 3 atoms. For any other target, only a matching format
    // is written.
    void onRequest(const xcb_selection_request_event_t* request) {
        ++requests;
        if (!answers)
            return;
        xcb_atom_t property = request->property;
        if (request->target == atom("TARGETS")) {
            QList<xcb_atom_t> targets{atom("TARGETS")};
            for (const Format& format : std::as_const(m_formats))
                targets.append(atom(format.first.constData()));
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<uint32_t>(targets.size()),
                                targets.constData());
        } else {
            // NONE in the notify tells the requestor the conversion was refused; it stays NONE
            // unless a format matches the target.
            property = XCB_ATOM_NONE;
            for (const Format& format : std::as_const(m_formats)) {
                if (atom(format.first.constData()) != request->target)
                    continue;
                property = request->property;
                send(request->requestor, property, request->target, format.second);
                break;
            }
        }
        // The notify is built by hand. Sending it to the requestor window with an empty event mask
        // delivers it to the client that created that window.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    // Data that fits, or any data when m_chunk is 0 or less, goes out in one 8-bit property write.
    // Otherwise an INCR transfer starts: 128 KiB with chunk 4096 becomes an INCR announcement,
    // then 32 chunks of 4096, then an empty chunk.
    void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
              const QByteArray& data) {
        if (m_chunk <= 0 || data.size() <= m_chunk) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<uint32_t>(data.size()), data.constData());
            return;
        }
        // Announce the size, then send a chunk each time the requestor deletes the property.
        const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Selects PropertyChange on the requestor's window so this connection sees the requestor
        // delete the property, and each delete triggers the next chunk.
        xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &eventMask);
        // A non-negative hint replaces the real size in the announcement, so a test can announce
        // 100 bytes and still send 128 KiB.
        const auto size = static_cast<uint32_t>(m_hint >= 0 ? m_hint : data.size());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, atom("INCR"),
                            32, 1, &size);
        // Only one transfer is tracked; a later chunked send replaces it.
        m_transfer = {requestor, property, type, data, 0};
    }

    // Reacts only to a delete of the transfer's property on its requestor. The first delete comes
    // after the requestor has read the INCR announcement, and every later delete asks for the next
    // chunk.
    void onProperty(const xcb_property_notify_event_t* event) {
        if (event->window != m_transfer.requestor || event->atom != m_transfer.property ||
            event->state != XCB_PROPERTY_DELETE)
            return;
        // mid returns an empty array once sent reaches the data's size, and writing that empty
        // property marks the end of the transfer.
        const QByteArray chunk = m_transfer.data.mid(m_transfer.sent, m_chunk);
        m_transfer.sent += chunk.size();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_transfer.requestor,
                            m_transfer.property, m_transfer.type, 8,
                            static_cast<uint32_t>(chunk.size()), chunk.constData());
        if (chunk.isEmpty())
            m_transfer = {};
    }

    struct Transfer {
        xcb_window_t requestor = XCB_WINDOW_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray data;
        qsizetype sent = 0;
    };

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    QSocketNotifier* m_notifier = nullptr;
    QList<Format> m_formats;
    // 0 means data is never split.
    int m_chunk = 0;
    qint64 m_hint = -1;
    Transfer m_transfer;
};

// Pairs the request id echoed by finished with the result it carried.
struct Answer {
    quint64 request = 0;
    Pasteboard::TextRead result;
};

// Reads and waits for the reader's answer.
std::optional<Answer> readAndWait(X11SelectionReader& reader, quint64 request, qint64 maxBytes,
                                  int waitMs = 5000) {
    // Created before read so an emission inside read is also recorded.
    QSignalSpy finished(&reader, &X11SelectionReader::finished);
    reader.read(request, maxBytes);
    // An answer emitted during read itself counts as no answer, so every test using this requires
    // the reader to answer later, from the event loop.
    if (!finished.isEmpty() || !finished.wait(waitMs))
        return std::nullopt;
    // Argument 0 of finished is the request id and argument 1 is the TextRead.
    return Answer{finished.constFirst().at(0).value<quint64>(),
                  finished.constFirst().at(1).value<Pasteboard::TextRead>()};
}

} // namespace

class X11SelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void reads_data();
    void reads();
    void hungOwnerKeepsTheLoopTurning();
    void newerRequestCancelsOlder();

private:
    // The Xvfb process; m_display is its display name, such as ":412", used by every owner and
    // reader.
    QProcess m_server;
    QByteArray m_display;
};

// xcb_connect returns a connection object even when it fails, so the error state is the test, and
// disconnect frees the object either way.
bool displayAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

void X11SelectionTest::initTestCase() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    // An X server of the test's own. Its number is one that nothing answers
    // on: abstract sockets are shared beyond this machine's /tmp, so a low
    // number that looks free here may reach another session's server.
    for (int attempt = 0; attempt < 20 && m_display.isEmpty(); ++attempt) {
        // bounded(600) gives 0 to 599, so numbers run from 300 to 899; a number is skipped when a
        // server already answers on it or its socket file exists.
        const int number = 300 + static_cast<int>(QRandomGenerator::global()->bounded(600));
        const QByteArray display = ":" + QByteArray::number(number);
        if (displayAnswers(display) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        // -noreset stops Xvfb from resetting when the last client leaves, which would drop
        // selections between tests; -nolisten tcp keeps it local, and one tiny screen is enough.
        m_server.start(xvfb, {QString::fromLatin1(display), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("64x64x24")});
        m_server.waitForStarted(5000);
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms, for at most 10 s, until the server answers or exits, for example
        // after losing a race for the number.
        while (m_server.state() == QProcess::Running && !displayAnswers(display) &&
               clock.elapsed() < 10000)
            QTest::qWait(20);
        if (m_server.state() == QProcess::Running && displayAnswers(display))
            m_display = display;
        else
            cleanupTestCase();
    }
    QVERIFY2(!m_display.isEmpty(), "no X server could be started");
}

void X11SelectionTest::cleanupTestCase() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
}

// Each row gives the offered formats, the chunk size (0 for a single write), the announced size
// hint, the reader's byte limit, and the expected status and text.
void X11SelectionTest::reads_data() {
    QTest::addColumn<QList<Format>>("formats"); // empty: nobody owns the clipboard
    QTest::addColumn<int>("chunk");
    QTest::addColumn<qint64>("hint");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("text");

    using F = QList<Format>;
    const QByteArray uri = "file:///home/me/report.pdf\r\n";
    // Even an owner created for this row takes no selection, and earlier owners have disconnected,
    // which releases theirs.
    QTest::newRow("no owner") << F{} << 0 << qint64(-1) << qint64(1024) << Status::noText
                              << QString();
    // A file list alone is not text, so the expected status is noText.
    QTest::newRow("files: uri-list only") << F{{"text/uri-list", uri}} << 0 << qint64(-1)
                                          << qint64(1024) << Status::noText << QString();
    QTest::newRow("files: a file manager's types")
        << F{{"x-special/gnome-copied-files", "copy\nfile:///home/me/report.pdf"},
             {"text/uri-list", uri}}
        << 0 << qint64(-1) << qint64(1024) << Status::noText << QString();
    // UTF8_STRING is chosen over STRING, whose bytes differ, and decodes to grüß.
    QTest::newRow("UTF-8") << F{{"UTF8_STRING", "gr\xc3\xbc\xc3\x9f"}, {"STRING", "gr?"}} << 0
                           << qint64(-1) << qint64(1024) << Status::text << QStringLiteral("grüß");
    // With only STRING offered, its single-byte Latin-1 encoding must decode to café.
    QTest::newRow("Latin-1 only") << F{{"STRING", "caf\xe9"}} << 0 << qint64(-1) << qint64(1024)
                                  << Status::text << QStringLiteral("café");
    QTest::newRow("text beside files")
        << F{{"text/uri-list", uri}, {"text/plain;charset=utf-8", "/home/me/report.pdf"}} << 0
        << qint64(-1) << qint64(1024) << Status::text << "/home/me/report.pdf";
    // Exactly 1024 bytes against a 1024-byte limit is still text; 1025 bytes is tooLarge.
    QTest::newRow("at the limit") << F{{"UTF8_STRING", QByteArray(1024, 'a')}} << 0 << qint64(-1)
                                  << qint64(1024) << Status::text << QString(1024, 'a');
    QTest::newRow("over the limit") << F{{"UTF8_STRING", QByteArray(1025, 'a')}} << 0 << qint64(-1)
                                    << qint64(1024) << Status::tooLarge << QString();

    // 16 bytes repeated 8192 times is 131072 bytes.
    const QByteArray big = QByteArray("0123456789abcdef").repeated(8192); // 128 KiB
    QTest::newRow("in chunks") << F{{"UTF8_STRING", big}} << 4096 << qint64(-1) << qint64(1 << 20)
                               << Status::text << QString::fromLatin1(big);
    // The real size of 131072 is announced, which is already over the 65536 limit.
    QTest::newRow("in chunks, announced over the limit")
        << F{{"UTF8_STRING", big}} << 4096 << qint64(-1) << qint64(64 * 1024) << Status::tooLarge
        << QString();
    // Only 100 bytes are announced, which is under the limit, so tooLarge must come from counting
    // the 128 KiB that actually arrive.
    QTest::newRow("in chunks, more than announced")
        << F{{"UTF8_STRING", big}} << 4096 << qint64(100) << qint64(64 * 1024) << Status::tooLarge
        << QString();
}

void X11SelectionTest::reads() {
    QFETCH(QList<Format>, formats);
    QFETCH(int, chunk);
    QFETCH(qint64, hint);
    QFETCH(qint64, maxBytes);
    QFETCH(Status, status);
    QFETCH(QString, text);

    SelectionOwner owner(m_display);
    if (!formats.isEmpty())
        owner.offer(formats, chunk, hint);
    X11SelectionReader reader(QString::fromLatin1(m_display));
    // Request id 7 is arbitrary; the check is that it comes back unchanged.
    const std::optional<Answer> answer = readAndWait(reader, 7, maxBytes);
    QVERIFY(answer);
    QCOMPARE(answer->request, quint64(7));
    QCOMPARE(answer->result.status, status);
    QCOMPARE(answer->result.text, text);
    // With an honest announcement, a tooLarge result reports the offered size, 1025 or 131072.
    if (status == Status::tooLarge && hint < 0)
        QCOMPARE(answer->result.size, formats.constFirst().second.size());

    // The reader is ready for the next read on the same connection.
    SelectionOwner next(m_display);
    next.offer({{"UTF8_STRING", "next"}});
    const std::optional<Answer> again = readAndWait(reader, 8, maxBytes);
    QVERIFY(again);
    QCOMPARE(again->result.text, QStringLiteral("next"));
}

void X11SelectionTest::hungOwnerKeepsTheLoopTurning() {
    SelectionOwner hung(m_display);
    hung.answers = false;
    hung.offer({{"UTF8_STRING", "never sent"}});

    X11SelectionReader reader(QString::fromLatin1(m_display));
    // Each step may wait 300 ms, so the expected noAnswer falls between 300 ms and 3 s.
    reader.setStepTimeoutMs(300);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // Ticks every 10 ms on the same thread. At least 10 ticks means the reader's wait let the
    // event loop run.
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    const std::optional<Answer> answer = readAndWait(reader, 1, 1024);
    QVERIFY(answer);
    QCOMPARE(answer->result.status, Status::noAnswer);
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(hung.requests >= 1);
    // The event loop kept turning throughout the wait.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void X11SelectionTest::newerRequestCancelsOlder() {
    SelectionOwner hung(m_display);
    hung.answers = false;
    hung.offer({{"UTF8_STRING", "old"}});

    X11SelectionReader reader(QString::fromLatin1(m_display));
    reader.setStepTimeoutMs(300);
    QSignalSpy finished(&reader, &X11SelectionReader::finished);
    reader.read(1, 1024);
    // Waits until the hung owner has received the first request, so read 2 begins while read 1 is
    // still outstanding.
    QTRY_COMPARE(hung.requests, 1);

    // Another program copies while the first one hangs.
    SelectionOwner quick(m_display);
    quick.offer({{"UTF8_STRING", "new"}});
    // The clipboard now belongs to quick; only request 2 may produce finished, with its text.
    reader.read(2, 1024);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<quint64>(), quint64(2));
    QCOMPARE(finished.constFirst().at(1).value<Pasteboard::TextRead>().text, QStringLiteral("new"));
    // The first request never answers, not even when its time is up.
    QTest::qWait(500);
    QCOMPARE(finished.size(), 1);
}

TARVELO_TEST_MAIN(X11SelectionTest)
#include "tst_x11selection.moc"
