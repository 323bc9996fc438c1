/*
 * Wraps one content widget in a fixed-size, titled, closable top-level window and centres it on
 * the primary screen as it is built. placementBelow computes a spot under the notch, and
 * placeBelow moves the window there. closeEvent emits closing() before the base handling runs.
 */
#include "app/HostWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

HostWindow::HostWindow(const QString& title, const QSize& contentSize, QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint) {
    setWindowTitle(title);
    // The window deletes itself once it has closed, so a pointer to it held elsewhere is only
    // usable up to closing().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    setFixedSize(contentSize);
    // Without a primary screen the window stays wherever Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QPoint HostWindow::placementBelow(const QRect& available, int notchBottom, const QSize& frameSize) {
    // Some air between the notch and the title bar.
    constexpr int gap = 8;
    // Worked numbers: available 0,0 1920x1080 and notchBottom 32 give top 40 and room 1040. A
    // frame 400 tall gets y 40 + 320 = 360, while one 1100 tall gets y 40.
    const int top = std::max(available.top(), notchBottom + gap);
    const int room = available.bottom() + 1 - top;
    const int y = frameSize.height() <= room ? top + (room - frameSize.height()) / 2 : top;
    // QRect::center() rounds down (959 for a 1920-wide rect), hence the +1. A 600-wide frame gets
    // x 660. The std::max keeps the clamp's upper bound at least `left`, so a frame wider than the
    // screen starts at its left edge.
    const int x = std::clamp(available.center().x() + 1 - frameSize.width() / 2, available.left(),
                             std::max(available.left(), available.right() + 1 - frameSize.width()));
    return {x, y};
}

void HostWindow::placeBelow(const QRect& available, int notchBottom) {
    QSize frame = frameGeometry().size();
    // Until shown, frameGeometry() is only the widget's own size.
    if (!isVisible()) {
        // Before it is shown the window manager has not framed it yet.
        frame += QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    }
    move(placementBelow(available, notchBottom, frame));
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // Emitted before QWidget::closeEvent, so listeners still see a whole window.
    Q_EMIT closing(this);
    QWidget::closeEvent(event);
}
