#include "shell/NotchPanel.h"

#include "platform/ScreenProvider.h"
#include "platform/linux/X11Compositor.h"
#include "platform/linux/X11WindowGravity.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

namespace {
QRegion regionOf(const QPainterPath& outline) {
    return QRegion(outline.toFillPolygon().toPolygon());
}
} // namespace

NotchPanel::NotchPanel(ScreenProvider* screens, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_screens(screens), m_translucent(X11Compositor::isActive()) {
    setObjectName(QStringLiteral("NotchPanel"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setAttribute(Qt::WA_NoSystemBackground, m_translucent);
    // Masked, the panel paints its whole rectangle black itself.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_translucent);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

QRectF NotchPanel::coreFrame() const {
    return m_screens ? m_screens->toCore(QRectF(geometry())) : QRectF(geometry());
}

void NotchPanel::setCoreFrame(const QRectF& frame) {
    const QRectF qtFrame = m_screens ? m_screens->toQt(frame) : frame;
    const QRect rect = qtFrame.toAlignedRect();
    if (rect == geometry())
        return;
    if (!usesShapeMask() || m_outline.isEmpty()) {
        setGeometry(rect);
        return;
    }
    // The X server applies the mask and the geometry one request after the
    // other, and the mask counts from the window's corner. So the mask first
    // covers the outline both where it stands in this window and where it
    // will stand in the new one (the views keep it in place on the screen
    // when the window grows or shrinks about it); then the window changes;
    // then the views hand over the outline for the new size, and the mask
    // keeps only that. At no moment is a piece of the notch uncovered. What
    // the wider mask briefly adds beside the notch has never been painted, so
    // the screen keeps showing what lies below it.
    const QPainterPath before = m_outline;
    const QPainterPath after = before.translated(geometry().topLeft() - rect.topLeft());
    applyMask(regionOf(before) | regionOf(after));
    setGeometry(rect);
    // Moved without a new size (to another screen), the views keep their
    // outline where it was in the window.
    if (m_outline == before)
        setVisibleOutline(before);
}

void NotchPanel::makeKey() {
    if (!isVisible())
        return;
    activateWindow();
    raise();
}

void NotchPanel::resignKey() {
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
}

bool NotchPanel::isKey() const {
    return isActiveWindow();
}

void NotchPanel::setVisibleOutline(const QPainterPath& outline) {
    m_outline = outline;
    if (m_translucent)
        return;
    if (outline.isEmpty()) {
        clearMask();
        return;
    }
    applyMask(regionOf(outline));
}

void NotchPanel::applyMask(const QRegion& region) {
    if (region != mask())
        setMask(region);
}

void NotchPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindowHandle();
    // The panel grows and shrinks about a fixed centre: its last frame stays
    // where it is on the screen until the next one is painted.
    if (windowHandle() && winId() != m_steadyWindow &&
        X11WindowGravity::keepContentsInPlace(windowHandle()))
        m_steadyWindow = winId();
}

void NotchPanel::paintEvent(QPaintEvent* event) {
    if (m_translucent)
        return;
    // The views draw the notch with soft edges; what they blend into is black.
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

void NotchPanel::watchWindowHandle() {
    if (m_watching || !windowHandle())
        return;
    // The window sees every wheel and press once, before any view handles it.
    windowHandle()->installEventFilter(this);
    m_watching = true;
}

bool NotchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        Q_EMIT scrolled(static_cast<QWheelEvent*>(event));
        break;
    case QEvent::MouseButtonPress: {
        // The window manager does not hand this window the keyboard; a click
        // into a text field asks for it.
        auto* press = static_cast<QMouseEvent*>(event);
        QWidget* target = childAt(press->position().toPoint());
        if (target && (target->focusPolicy() & Qt::ClickFocus) && !isActiveWindow())
            makeKey();
        break;
    }
    default:
        break;
    }
    return false;
}

void NotchPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    Q_EMIT pointerEntered();
}

void NotchPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    Q_EMIT pointerExited();
}
