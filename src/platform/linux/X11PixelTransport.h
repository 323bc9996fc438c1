#pragma once

// How the window's pixels reach the X server. Qt's X11 backing store hands
// them over in a shared memory segment; before it paints into a part of the
// segment the server may still be reading, it waits for the server: a round
// trip on every frame, which wakes the X event reader thread and then the
// GUI thread again. The notch repaints small areas many times a second (the
// visualiser's bars, the scrolling title), where that round trip costs more
// than sending the few pixels over the connection, so the connection is made
// without shared memory.
//
// Qt reads its setting from the environment when it connects, so the guard
// stands around the making of the application: it sets the variable (unless
// the user set it, whose value stays) and takes it away again when it ends,
// so that programs started from here do not inherit it.
class X11PixelTransport final {
public:
    static constexpr const char* variable = "QT_XCB_NO_MITSHM";

    X11PixelTransport();
    ~X11PixelTransport();
    X11PixelTransport(const X11PixelTransport&) = delete;
    X11PixelTransport& operator=(const X11PixelTransport&) = delete;

private:
    bool m_set = false;
};
