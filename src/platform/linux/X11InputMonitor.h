#pragma once

#include "platform/InputMonitor.h"

#include <QAbstractNativeEventFilter>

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

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool pointerIsOverOwnWindow() const;

    xcb_connection_t* m_connection = nullptr;
    int m_xinputOpcode = -1;
    bool m_started = false;
};
