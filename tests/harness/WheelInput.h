#pragma once

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <cstdlib>

// Wheel input as the window system delivers it: to the window under the
// pointer, whose event filters see it first, then to the widget under the
// pointer and up its parents until one takes it (giving focus on the way to
// a widget that takes focus from the wheel).
namespace WheelInput {

// One wheel notch is 120 eighths of a degree; negative turns towards the user
// (scrolling down).
inline constexpr int notch = 120;

// `angle` in eighths of a degree; `pixels` as a touchpad reports them (none
// for a wheel). `at` is a point of `widget`.
inline void send(QWidget* widget, const QPoint& at, const QPoint& angle,
                 const QPoint& pixels = QPoint(), Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    QWidget* window = widget->window();
    const QPointF local = widget->mapTo(window, at);
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QWheelEvent event(local, global, pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // QCoreApplication::sendEvent() would mark it synthetic, which stops it at
    // the first widget.
    qApp->notify(window->windowHandle(), &event);
}

// Turns the wheel by `count` notches, one event each, at the centre of
// `widget`: up (away from the user) for count > 0, down for count < 0.
inline void turn(QWidget* widget, int count) {
    const QPoint step(0, count > 0 ? notch : -notch);
    for (int i = 0; i < std::abs(count); ++i)
        send(widget, widget->rect().center(), step);
}

} // namespace WheelInput
