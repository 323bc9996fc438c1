/*
 * Reports left-button presses outside this program's windows on X11. start() checks Qt's X
 * connection, the XInput extension and its version 2, selects raw button presses for all master
 * devices on the root window, and installs this object as a Qt native event filter. From then on
 * every X event Qt reads passes through nativeEventFilter, which emits clickedElsewhere for
 * matching presses. No event is consumed, so Qt handles each one as usual.
 */
#include "platform/linux/X11InputMonitor.h"

#include "support/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("InputMonitor"));
    return log;
}
} // namespace

X11InputMonitor::X11InputMonitor(QObject* parent) : InputMonitor(parent) {}

// The filter is removed only if start() installed it, and only while the application object still
// exists.
X11InputMonitor::~X11InputMonitor() {
    if (m_started && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11InputMonitor::start() {
    // A second start() after success does nothing and reports success.
    if (m_started)
        return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        logger().info("No X11 connection — clicks in other applications are not reported");
        return false;
    }
    m_connection = x11->connection();

    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present) {
        logger().error("XInput extension missing — clicks in other applications are not reported");
        return false;
    }
    // Generic events carry this opcode in their extension field, which nativeEventFilter compares
    // against it.
    m_xinputOpcode = extension->major_opcode;

    // Version 2.2 is requested, and any answer with major version 2 or higher counts as enough.
    auto version = xcb_input_xi_query_version_reply(
        m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr);
    const bool hasXi2 = version && version->major_version >= 2;
    std::free(version);
    if (!hasXi2) {
        logger().error("XInput 2 missing — clicks in other applications are not reported");
        return false;
    }

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    // The request takes a mask header followed directly by its mask words; mask_len 1 means one
    // 32-bit word, which the struct places right after the header.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{};
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    // Raw events selected on the root window arrive whichever window the pointer is over.
    xcb_input_xi_select_events(m_connection, screen->root, 1, &selection.head);
    xcb_flush(m_connection);

    QCoreApplication::instance()->installNativeEventFilter(this);
    m_started = true;
    return true;
}

bool X11InputMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only events from the xcb platform are examined; any other type passes through.
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is stripped before comparing.
    if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
        return false;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
    // Left button only; raw events also report presses in our own windows.
    if (raw->detail != 1 || isOverOwnWindow(QCursor::pos()))
        return false;
    Q_EMIT clickedElsewhere();
    // Returning false lets Qt go on processing the press.
    return false;
}

bool X11InputMonitor::isOverOwnWindow(const QPoint& position) {
    // Hidden top-level windows still appear in this list, so visibility is checked.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->frameGeometry().contains(position))
            return true;
    }
    return false;
}
