/*
 * Reads the CLIPBOARD selection as text over a separate X connection, one read at a time, without
 * blocking the GUI thread. read() creates a hidden input-only window and asks the owner for
 * TARGETS, then for the preferred text target. The owner's answers arrive as SelectionNotify and
 * PropertyNotify events, which processEvents dispatches from a socket notifier. Large values come
 * through INCR in chunks, and every step rearms one single-shot timer. finish() emits finished()
 * with the caller's request number and tears down the window and the buffer. Atom names are cached
 * in both directions for the life of the connection.
 */
#include "platform/linux/X11SelectionReader.h"

#include "platform/PasteboardText.h"
#include "platform/linux/XcbReply.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Most targets an owner may list that are looked at.
constexpr uint32_t kMaxTargets = 1024;

} // namespace

// The timer is single-shot: each step rearms it, and if it fires before the step is answered, the
// read ends with noAnswer.
X11SelectionReader::X11SelectionReader(QString displayName, QObject* parent)
    : QObject(parent), m_displayName(std::move(displayName)), m_timeout(new QTimer(this)) {
    m_timeout->setSingleShot(true);
    m_timeout->setTimerType(Qt::PreciseTimer);
    connect(m_timeout, &QTimer::timeout, this, &X11SelectionReader::onTimeout);
}

X11SelectionReader::~X11SelectionReader() {
    disconnectServer();
}

// A broken connection is dropped and replaced. An empty display name lets xcb take the display
// from DISPLAY, and the screen number it returns picks the root window; a screen number beyond the
// server's screens fails.
bool X11SelectionReader::ensureConnected() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    disconnectServer();
    int screenNumber = 0;
    const QByteArray name = m_displayName.toLocal8Bit();
    xcb_connection_t* connection =
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11SelectionReader::processEvents);
    return true;
}

// The window id and both atom caches are cleared with the connection, so a later connection starts
// with nothing from this one.
void X11SelectionReader::disconnectServer() {
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_window = XCB_WINDOW_NONE;
    m_atoms.clear();
    m_atomNames.clear();
}

// Interning waits for the server's reply. Failures are not cached, so the next call asks again.
xcb_atom_t X11SelectionReader::atom(const char* name) {
    const QByteArray key(name);
    if (const auto found = m_atoms.constFind(key); found != m_atoms.cend())
        return *found;
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(key.size()), name),
        nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    m_atoms.insert(key, reply->atom);
    m_atomNames.insert(reply->atom, key);
    return reply->atom;
}

// onTargets fills this same cache in a batch.
QByteArray X11SelectionReader::atomName(xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE)
        return {};
    if (const auto found = m_atomNames.constFind(atom); found != m_atomNames.cend())
        return *found;
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return {};
    const QByteArray name(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    m_atomNames.insert(atom, name);
    return name;
}

// Any read in progress is abandoned silently. Its request number is overwritten, so a deferred
// answer for it is dropped as well. A negative limit becomes 0.
void X11SelectionReader::read(quint64 request, qint64 maxBytes) {
    // Whatever was under way is dropped without an answer.
    m_timeout->stop();
    dropWindow();
    m_stage = Stage::idle;
    m_request = request;
    m_maxBytes = std::max<qint64>(0, maxBytes);
    m_data.clear();
    m_dataType.clear();

    // Failure is reported through the event loop, so finished() never fires before read() returns.
    if (!ensureConnected()) {
        finishLater({Pasteboard::TextRead::Status::noAnswer, {}, -1});
        return;
    }
    // The 1×1 input-only window selects only property changes, which the INCR transfer relies on.
    m_window = xcb_generate_id(m_connection);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
    m_stage = Stage::targets;
    // The name is kept beside the atom because onComplete chooses the decoding format by name.
    m_target = atom("TARGETS");
    m_targetName = "TARGETS";
    convert(m_target);
    // Looking up atoms may have queued events that the socket no longer signals.
    QMetaObject::invokeMethod(this, &X11SelectionReader::processEvents, Qt::QueuedConnection);
}

// XCB_CURRENT_TIME asks whoever owns CLIPBOARD when the server handles the request. The owner
// stores its answer in the reader's own property on m_window.
void X11SelectionReader::convert(xcb_atom_t target) {
    xcb_convert_selection(m_connection, m_window, atom("CLIPBOARD"), target,
                          atom("TARVELO_SELECTION"), XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    armTimeout();
}

void X11SelectionReader::armTimeout() {
    m_timeout->start(m_stepTimeoutMs);
}

void X11SelectionReader::processEvents() {
    if (!m_connection)
        return;
    // Every queued event is handled before returning. The check after each one stops the loop if
    // the connection was closed meanwhile.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
        if (!m_connection)
            return;
    }
    // A broken connection is closed, and a read still under way gets noAnswer. dropWindow then
    // sends no destroy request, since no connection is left.
    if (xcb_connection_has_error(m_connection)) {
        disconnectServer();
        if (m_stage != Stage::idle)
            finish({Pasteboard::TextRead::Status::noAnswer, {}, -1});
    }
}

void X11SelectionReader::handle(xcb_generic_event_t* event) {
    switch (event->response_type & ~0x80) {
    case XCB_SELECTION_NOTIFY:
        onSelectionNotify(reinterpret_cast<const xcb_selection_notify_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        onPropertyNotify(reinterpret_cast<const xcb_property_notify_event_t*>(event));
        break;
    default:
        // Errors (a window already gone, a refused request) end nothing here:
        // the step's time limit does.
        break;
    }
}

void X11SelectionReader::onSelectionNotify(const xcb_selection_notify_event_t* event) {
    // Notifications for an earlier window or another target are ignored, so a late reply to an
    // abandoned read cannot end the current one.
    if (m_window == XCB_WINDOW_NONE || event->requestor != m_window || event->target != m_target)
        return;
    if (m_stage == Stage::targets) {
        if (event->property == XCB_ATOM_NONE) {
            // An owner that lists no targets may still give UTF-8 text.
            m_stage = Stage::text;
            m_target = atom("UTF8_STRING");
            m_targetName = "UTF8_STRING";
            convert(m_target);
            return;
        }
        onTargets();
    } else if (m_stage == Stage::text) {
        if (event->property == XCB_ATOM_NONE) {
            // A refused text conversion ends the read with a default-constructed result.
            finish({});
            return;
        }
        onText();
    }
}

void X11SelectionReader::onTargets() {
    const xcb_atom_t property = atom("TARVELO_SELECTION");
    // The length is counted in 32-bit units, so at most kMaxTargets atoms are fetched. delete is
    // set, so the property is removed once read.
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection,
                               xcb_get_property(m_connection, 1, m_window, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTargets),
                               nullptr));
    // A target list holds 32-bit atoms, so any other format ends the read. count is bytes divided
    // by 4: 12 bytes are 3 atoms.
    if (!reply || reply->format != 32) {
        finish({});
        return;
    }
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));

    // Ask for the unknown names at once, then collect the answers.
    QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] != XCB_ATOM_NONE && !m_atomNames.contains(atoms[i]))
            asked.append({atoms[i], xcb_get_atom_name(m_connection, atoms[i])});
    }
    // All requests go out before the first reply is awaited, so the lookups overlap instead of
    // costing one round trip each. Atoms whose names do not come back are left out.
    for (const auto& [atom, cookie] : asked) {
        XcbReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        if (name)
            m_atomNames.insert(atom, QByteArray(xcb_get_atom_name_name(name.get()),
                                                xcb_get_atom_name_name_length(name.get())));
    }
    QList<QByteArray> names;
    QList<xcb_atom_t> offered;
    // names and offered stay parallel, so the chosen name's index gives its atom. With names
    // [TARGETS, UTF8_STRING] and UTF8_STRING chosen, index 1 picks the second atom.
    for (int i = 0; i < count; ++i) {
        const QByteArray name = m_atomNames.value(atoms[i]);
        if (!name.isEmpty()) {
            names.append(name);
            offered.append(atoms[i]);
        }
    }
    // An empty choice means no offered format is taken as text, and the read ends.
    const QByteArray chosen = PasteboardText::preferredFormat(names);
    if (chosen.isEmpty()) {
        finish({});
        return;
    }
    m_stage = Stage::text;
    m_target = offered.at(names.indexOf(chosen));
    m_targetName = chosen;
    convert(m_target);
}

void X11SelectionReader::onText() {
    const xcb_atom_t property = atom("TARVELO_SELECTION");
    // First only the type and size: nothing is transferred that is too large.
    XcbReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    // A type of None means the owner wrote no property.
    if (!head || head->type == XCB_ATOM_NONE) {
        finish({});
        return;
    }
    // INCR means the owner sends the value in chunks. The property then holds one 32-bit size,
    // which is checked against the limit before any chunk is requested.
    if (head->type == atom("INCR")) {
        XcbReply<xcb_get_property_reply_t> hint(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        qint64 expected = -1;
        if (hint && hint->format == 32 && xcb_get_property_value_length(hint.get()) >= 4) {
            uint32_t value = 0;
            std::memcpy(&value, xcb_get_property_value(hint.get()), sizeof(value));
            expected = value;
        }
        // An unreadable hint leaves -1, which never exceeds the limit; the transfer goes ahead and
        // onChunk enforces the limit.
        if (expected > m_maxBytes) {
            finish({Pasteboard::TextRead::Status::tooLarge, {}, expected});
            return;
        }
        if (expected > 0)
            m_data.reserve(expected);
        // Deleting the property asks the owner for the first chunk.
        m_stage = Stage::incremental;
        xcb_delete_property(m_connection, m_window, property);
        xcb_flush(m_connection);
        armTimeout();
        return;
    }
    // Because a length of 0 was requested, bytes_after is the size of the whole value.
    const qint64 size = head->bytes_after;
    if (size > m_maxBytes) {
        // The property is deleted even when the value is refused.
        xcb_delete_property(m_connection, m_window, property);
        xcb_flush(m_connection);
        finish({Pasteboard::TextRead::Status::tooLarge, {}, size});
        return;
    }
    // The length is in 32-bit units rounded up: 10 bytes ask for 3 units, which is 12 bytes of
    // room. delete removes the property once read, and only 8-bit data is accepted.
    XcbReply<xcb_get_property_reply_t> value(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         static_cast<uint32_t>((size + 3) / 4)),
        nullptr));
    if (!value || value->format != 8) {
        finish({});
        return;
    }
    m_dataType = atomName(value->type);
    m_data = QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                        xcb_get_property_value_length(value.get()));
    // The reply is freed before decoding, so its bytes are not held alongside the copy.
    value.reset();
    onComplete();
}

void X11SelectionReader::onPropertyNotify(const xcb_property_notify_event_t* event) {
    // Only a new value written to the reader's property on the current window during an
    // incremental transfer counts. The deletions made by reading with delete set are ignored.
    if (m_stage != Stage::incremental || event->window != m_window ||
        event->atom != atom("TARVELO_SELECTION") || event->state != XCB_PROPERTY_NEW_VALUE)
        return;
    onChunk();
}

void X11SelectionReader::onChunk() {
    const xcb_atom_t property = atom("TARVELO_SELECTION");
    // Room for what the limit still allows, and one unit more to tell a
    // chunk that goes beyond it.
    const qint64 room = m_maxBytes - m_data.size();
    // Example: a limit of 1000 with 998 bytes held leaves room 2, so 1 unit (4 bytes) is
    // requested. A 3-byte chunk then exceeds the room, while a 2-byte one fits. Reading with
    // delete set asks the owner for the next chunk.
    XcbReply<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         static_cast<uint32_t>(room / 4 + 1)),
        nullptr));
    // The final empty chunk is accepted whatever its format; non-empty chunks must be 8-bit.
    if (!chunk || (chunk->format != 8 && chunk->value_len > 0)) {
        finish({});
        return;
    }
    const int length = xcb_get_property_value_length(chunk.get());
    // The size reported as too large is what is held plus this whole chunk, including what was not
    // fetched.
    if (chunk->bytes_after > 0 || length > room) {
        finish({Pasteboard::TextRead::Status::tooLarge,
                {},
                m_data.size() + length + static_cast<qint64>(chunk->bytes_after)});
        return;
    }
    if (length == 0) {
        // The empty chunk ends the transfer.
        chunk.reset();
        onComplete();
        return;
    }
    // The type is taken from the first non-empty chunk.
    if (m_dataType.isEmpty())
        m_dataType = atomName(chunk->type);
    m_data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())), length);
    // Each chunk restarts the time limit, so only a stall between chunks ends the transfer.
    armTimeout();
}

void X11SelectionReader::onComplete() {
    // "TEXT" is answered in a type the owner chose; other targets are their own type.
    const QByteArray format = m_targetName == "TEXT" ? m_dataType : m_targetName;
    const qint64 size = m_data.size();
    // The byte count is taken before the buffer is released and is reported with the text. An
    // undecodable value ends the read with a default result.
    std::optional<QString> text = PasteboardText::decode(format, m_data);
    // The bytes go before the text is handed on: no second copy stays.
    m_data = QByteArray();
    if (!text) {
        finish({});
        return;
    }
    finish({Pasteboard::TextRead::Status::text, std::move(*text), size});
}

void X11SelectionReader::onTimeout() {
    // A timer that fires after the read has ended does nothing.
    if (m_stage != Stage::idle)
        finish({Pasteboard::TextRead::Status::noAnswer, {}, -1});
}

// Every ending passes through here. The request number is reset to 0 and the stage to idle before
// the signal, so slots see no read under way.
void X11SelectionReader::finish(Pasteboard::TextRead result) {
    m_timeout->stop();
    dropWindow();
    m_stage = Stage::idle;
    m_data = QByteArray();
    const quint64 request = std::exchange(m_request, 0);
    Q_EMIT finished(request, result);
}

void X11SelectionReader::finishLater(Pasteboard::TextRead result) {
    const quint64 request = m_request;
    // The answer is deferred. It is delivered only if no newer read has replaced this request and
    // no step is under way.
    QMetaObject::invokeMethod(
        this,
        [this, request, result] {
            if (m_request == request && m_stage == Stage::idle)
                finish(result);
        },
        Qt::QueuedConnection);
}

// The id is cleared even when no destroy request can be sent, so onSelectionNotify stops matching
// events for the old window.
void X11SelectionReader::dropWindow() {
    if (m_window == XCB_WINDOW_NONE)
        return;
    if (m_connection && !xcb_connection_has_error(m_connection)) {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    m_window = XCB_WINDOW_NONE;
}
