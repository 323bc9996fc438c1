/*
 * Sets static bit gravity on a Qt window's native X11 window through the application's own xcb
 * connection.
 */
#include "platform/linux/X11WindowGravity.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

bool X11WindowGravity::keepContentsInPlace(QWindow* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    const uint32_t gravity = XCB_GRAVITY_STATIC;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window->winId()),
                                 XCB_CW_BIT_GRAVITY, &gravity);
    // xcb buffers requests; flushing sends this one now instead of at the connection's next flush.
    xcb_flush(connection);
    return true;
}
