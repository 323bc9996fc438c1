#pragma once

#include "platform/InputMonitor.h"

#include <QAbstractNativeEventFilter>
#include <QPoint>

#include <functional>

struct xcb_connection_t;

// Clicks in other applications from XInput2 raw button presses selected on
// the root window through Qt's own X connection. Raw events carry no
// position, so the pointer position decides whether the press landed in one
// of our windows.
class X11InputMonitor final : public InputMonitor, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11InputMonitor(QObject* parent = nullptr);
    ~X11InputMonitor() override;

    bool start() override;

    // Whether a point of the screen lies on one of this program's shown
    // windows, the frame the window manager draws around it included.
    static bool isOverOwnWindow(const QPoint& globalPosition);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* m_connection = nullptr;
    int m_xinputOpcode = -1;
    bool m_started = false;
};
