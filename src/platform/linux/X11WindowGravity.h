#pragma once

class QWindow;

// Asks the X server to leave a window's pixels where they stand on the screen
// when the window moves or changes size (static bit gravity), instead of
// carrying its top-left corner along. A window that grows and shrinks about a
// fixed point then shows its last frame in place until it has painted the
// next one. Does nothing without an X connection; true when the request went.
namespace X11WindowGravity {
bool keepContentsInPlace(QWindow* window);
}
