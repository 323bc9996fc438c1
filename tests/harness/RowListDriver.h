#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWheelEvent>

// Drives a list the way a user does: mouse and wheel events sent to its
// viewport at the places of its rows.
namespace RowListDriver {

inline void mouseAt(QAbstractItemView* view, QEvent::Type type, const QPointF& local,
                    Qt::MouseButtons buttons, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = view->viewport();
    QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

inline QRect rowRect(QAbstractItemView* view, int row) {
    return view->visualRect(view->model()->index(row, 0));
}

inline void click(QAbstractItemView* view, const QPoint& local) {
    mouseAt(view, QEvent::MouseButtonPress, local, Qt::LeftButton);
    mouseAt(view, QEvent::MouseButtonRelease, local, Qt::NoButton);
}

// A left-button drag that starts in the middle of a row and goes dx sideways.
inline void drag(QAbstractItemView* view, int row, double dx) {
    const QPointF start = QRectF(rowRect(view, row)).center();
    mouseAt(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouseAt(view, QEvent::MouseMove, start + QPointF(dx * step / 4, 1), Qt::LeftButton);
    mouseAt(view, QEvent::MouseButtonRelease, start + QPointF(dx, 1), Qt::NoButton);
}

// The pointer comes to rest over `local` (no button held).
inline void hover(QAbstractItemView* view, const QPoint& local) {
    QEnterEvent enter(local, local, view->viewport()->mapToGlobal(local));
    QApplication::sendEvent(view->viewport(), &enter);
    mouseAt(view, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
}

inline void leave(QAbstractItemView* view) {
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &leaveEvent);
}

inline void wheel(QAbstractItemView* view, const QPoint& local, const QPoint& pixelDelta,
                  const QPoint& angleDelta, Qt::ScrollPhase phase) {
    QWheelEvent event(local, view->viewport()->mapToGlobal(local), pixelDelta, angleDelta,
                      Qt::NoButton, Qt::NoModifier, phase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

// The display texts of the rows, top to bottom.
inline QStringList texts(const QAbstractItemView* view) {
    QStringList out;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->index(row, 0).data().toString());
    return out;
}

} // namespace RowListDriver
