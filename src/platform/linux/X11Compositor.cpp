/*
 * Tells whether a compositing manager runs by asking the X server, over Qt's own connection,
 * whether the selection _NET_WM_CM_S<n> has an owner, where n is the screen taken from DISPLAY.
 * Both replies are allocated by xcb and freed here.
 */
#include "platform/linux/X11Compositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

bool X11Compositor::isActive() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    int screenNumber = 0;
    // The screen is the number after the last dot, but only if that dot follows the colon: ":0.1"
    // gives 1, while "a.b:0" has its dot in the host part and keeps screen 0.
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string text(display);
        const auto dot = text.rfind('.');
        const auto colon = text.rfind(':');
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screenNumber = std::atoi(text.c_str() + dot + 1);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    // only_if_exists is 0, so the atom is created if no compositor ever made it; it then has no
    // owner and the answer is false.
    auto* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    auto* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool active = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return active;
}
