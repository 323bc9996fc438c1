#include "platform/linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Longest property value read, in 32-bit units (1 KiB).
constexpr uint32_t kMaxPropertyUnits = 256;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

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
    std::free(error);
    if (!reply || reply->type != type || reply->format != format)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0 || length > static_cast<int>(kMaxPropertyUnits * 4))
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

QString activeWindowName() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem <= 0)
        return {};
    const xcb_window_t root = screens.data->root;

    const xcb_atom_t activeAtom = internAtom(connection, "_NET_ACTIVE_WINDOW", true);
    const QByteArray active = readProperty(connection, root, activeAtom, XCB_ATOM_WINDOW, 32);
    if (active.size() < static_cast<int>(sizeof(xcb_window_t)))
        return {};
    xcb_window_t window = XCB_WINDOW_NONE;
    std::memcpy(&window, active.constData(), sizeof(window));
    if (window == XCB_WINDOW_NONE)
        return {};

    // WM_CLASS holds "instance\0class\0"; the class is the application's name.
    const QByteArray wmClass =
        readProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8);
    const QList<QByteArray> parts = wmClass.split('\0');
    for (int i : {1, 0}) {
        if (i < parts.size() && !parts.at(i).trimmed().isEmpty())
            return QString::fromLatin1(parts.at(i)).trimmed();
    }

    const xcb_atom_t nameAtom = internAtom(connection, "_NET_WM_NAME", true);
    const xcb_atom_t utf8Atom = internAtom(connection, "UTF8_STRING", true);
    return QString::fromUtf8(readProperty(connection, window, nameAtom, utf8Atom, 8)).trimmed();
}

} // namespace

QtPasteboard::QtPasteboard(QObject* parent) : Pasteboard(parent) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { ++m_changeCount; });
}

std::optional<QString> QtPasteboard::string() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtPasteboard::setString(const QString& text) {
    const qint64 before = m_changeCount;
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // Qt announces its own writes at once; should a platform not, the write
    // still has to count as a change.
    if (m_changeCount == before)
        ++m_changeCount;
}

Pasteboard::Application QtPasteboard::frontmostApplication() const {
    return {std::nullopt, activeWindowName()};
}
