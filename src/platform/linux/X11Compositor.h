#pragma once

// Whether a compositing manager runs on the X display (someone owns
// _NET_WM_CM_S<screen>). False without an X connection.
namespace X11Compositor {
bool isActive();
}
