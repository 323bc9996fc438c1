/*
 * Wraps the Qt clipboard as a Pasteboard. Every clipboard change, whether from this process or
 * another, bumps a counter and emits changed(). Text reads are numbered requests. On X11, when
 * another client owns the clipboard, an X11SelectionReader fetches the text and reports through
 * answer(); otherwise the local QMimeData is decoded and answered through the event loop. Only the
 * answer to the latest request is emitted. The frontmost application comes from the active
 * window's WM_CLASS, read over XCB and matched through m_applications, with the window title as a
 * fallback.
 */
#include "platform/linux/QtPasteboard.h"

#include "platform/PasteboardText.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/linux/XcbReply.h"
#include "support/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("Pasteboard"));
    return log;
}

// Longest property value read, in 32-bit units (1 KiB).
constexpr uint32_t kMaxPropertyUnits = 256;

// With onlyIfExists the server does not create the atom and answers XCB_ATOM_NONE when it is
// unknown. A failed request also gives NONE, which readProperty() treats as nothing to read.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists) {
    const auto length = static_cast<uint16_t>(qstrlen(name));
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, length, name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property's bytes when it has the given type and format; empty otherwise
// (also when the window is gone).
QByteArray readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                        xcb_atom_t type, uint8_t format) {
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return {};
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, kMaxPropertyUnits),
        &error));
    // Any error is only freed: a vanished window or a bad atom yields no reply and ends as an
    // empty result.
    std::free(error);
    if (!reply || reply->type != type || reply->format != format)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    // Rejects an empty value and anything above the 1024 bytes requested.
    if (length <= 0 || length > static_cast<int>(kMaxPropertyUnits * 4))
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

struct WindowIdentity {
    QString instance;
    QString windowClass;
    QString title; // read only for a window without WM_CLASS
};

// Who the active window says it is.
WindowIdentity activeWindow() {
    // Works only under the xcb platform; elsewhere the interface is null and the identity is
    // empty.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Uses the first screen's root window, where window managers publish _NET_ACTIVE_WINDOW.
    if (screens.rem <= 0)
        return {};
    const xcb_window_t root = screens.data->root;

    const xcb_atom_t activeAtom = internAtom(connection, "_NET_ACTIVE_WINDOW", true);
    const QByteArray active = readProperty(connection, root, activeAtom, XCB_ATOM_WINDOW, 32);
    // The property holds one 32-bit window id. Fewer bytes, or a zero id meaning no active window,
    // give an empty identity.
    if (active.size() < static_cast<int>(sizeof(xcb_window_t)))
        return {};
    xcb_window_t window = XCB_WINDOW_NONE;
    std::memcpy(&window, active.constData(), sizeof(window));
    if (window == XCB_WINDOW_NONE)
        return {};

    // WM_CLASS holds "instance\0class\0".
    const QByteArray wmClass =
        readProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8);
    // For example, "term\0Term\0" splits into "term", "Term" and a trailing empty part; value()
    // gives an empty string for a missing part.
    const QList<QByteArray> parts = wmClass.split('\0');
    const QString instance = QString::fromLatin1(parts.value(0)).trimmed();
    const QString windowClass = QString::fromLatin1(parts.value(1)).trimmed();
    if (!instance.isEmpty() || !windowClass.isEmpty())
        return {instance, windowClass, {}};

    // The title is read only when both WM_CLASS parts are empty; atoms that do not exist give an
    // empty title.
    const xcb_atom_t nameAtom = internAtom(connection, "_NET_WM_NAME", true);
    const xcb_atom_t utf8Atom = internAtom(connection, "UTF8_STRING", true);
    return {{},
            {},
            QString::fromUtf8(readProperty(connection, window, nameAtom, utf8Atom, 8)).trimmed()};
}

// The plain text of data this process holds.
Pasteboard::TextRead readLocal(const QMimeData* data, qint64 maxBytes) {
    if (!data)
        return {};
    // PasteboardText chooses the preferred format from all the format names the data offers; an
    // empty choice means there is no text.
    const QByteArray format = PasteboardText::preferredFormat([&] {
        QList<QByteArray> formats;
        for (const QString& name : data->formats())
            formats.append(name.toUtf8());
        return formats;
    }());
    if (format.isEmpty())
        return {};
    const QByteArray bytes = data->data(QString::fromUtf8(format));
    // Size is checked before decoding, so an oversized clipboard reports its byte count without
    // being decoded.
    if (bytes.size() > maxBytes)
        return {Pasteboard::TextRead::Status::tooLarge, {}, bytes.size()};
    std::optional<QString> text = PasteboardText::decode(format, bytes);
    if (!text)
        return {};
    return {Pasteboard::TextRead::Status::text, std::move(*text), bytes.size()};
}

} // namespace

QtPasteboard::QtPasteboard(QObject* parent) : Pasteboard(parent) {
    // Counts every clipboard change, including this object's own writes, which setString() relies
    // on.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        ++m_changeCount;
        Q_EMIT changed();
    });
    // Only under X11 is a separate reader made; on other platforms every read goes through the
    // local mimeData.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_reader = new X11SelectionReader(qEnvironmentVariable("DISPLAY"), this);
        connect(m_reader, &X11SelectionReader::finished, this, &QtPasteboard::answer);
    }
}

QtPasteboard::~QtPasteboard() = default;

quint64 QtPasteboard::requestText(qint64 maxBytes) {
    // The request number grows with each call; answer() drops any answer whose number is not the
    // latest.
    const quint64 request = ++m_lastRequest;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On X11, text that another client owns is read asynchronously by the reader, which reports
    // through finished into answer().
    if (m_reader && !clipboard->ownsClipboard()) {
        m_reader->read(request, maxBytes);
        return request;
    }
    // Our own data (or a platform whose clipboard Qt holds locally) answers
    // at once; the answer still comes from the event loop, as promised.
    const TextRead result = readLocal(clipboard->mimeData(QClipboard::Clipboard), maxBytes);
    // The result is captured by value, so the queued answer does not depend on what the clipboard
    // holds by the time it runs.
    QMetaObject::invokeMethod(
        this, [this, request, result] { answer(request, result); }, Qt::QueuedConnection);
    return request;
}

void QtPasteboard::answer(quint64 request, const TextRead& result) {
    // An answer to a request that a newer one replaced goes nowhere.
    if (request != m_lastRequest)
        return;
    // A noAnswer status is logged with the reader's step timeout; the result is still emitted.
    if (result.status == TextRead::Status::noAnswer && m_reader)
        logger().info("The clipboard's owner did not answer within %d ms; its text is not read",
                      m_reader->stepTimeoutMs());
    Q_EMIT textRead(request, result);
}

void QtPasteboard::setString(const QString& text) {
    const qint64 before = m_changeCount;
    // QClipboard takes ownership of the QMimeData passed to setMimeData.
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // Qt announces its own writes at once; should a platform not, the write
    // still has to count as a change.
    if (m_changeCount == before) {
        ++m_changeCount;
        Q_EMIT changed();
    }
}

Pasteboard::Application QtPasteboard::frontmostApplication() const {
    const WindowIdentity window = activeWindow();
    // Without WM_CLASS the application is unknown, and the window title serves as its name.
    if (window.instance.isEmpty() && window.windowClass.isEmpty())
        return {std::nullopt, window.title};
    if (const auto application = m_applications.forWindowClass(window.instance, window.windowClass))
        return {application->id, application->name};
    // For an unknown class the name is the class, or the instance when the class is empty.
    return {std::nullopt, window.windowClass.isEmpty() ? window.instance : window.windowClass};
}
