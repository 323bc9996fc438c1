/*
 * Builds the notch window and converts between core and Qt geometry through the ScreenProvider,
 * using Qt geometry as is when there is none. Translucency is decided once, from whether a
 * compositor is active. Without one, the visible outline becomes a window mask and is set again
 * after every frame change. A filter on the native window, installed on first show, re-emits wheel
 * events and asks for the keyboard when a click lands on a child that takes click focus.
 */
#include "core/notchwindow/NotchPanel.h"

#include "platform/ScreenProvider.h"
#include "platform/linux/X11Compositor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWheelEvent>
#include <QWindow>

NotchPanel::NotchPanel(ScreenProvider* screens, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_screens(screens), m_translucent(X11Compositor::isActive()) {
    setObjectName(QStringLiteral("NotchPanel"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setAttribute(Qt::WA_NoSystemBackground, m_translucent);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

QRectF NotchPanel::coreFrame() const {
    return m_screens ? m_screens->toCore(QRectF(geometry())) : QRectF(geometry());
}

void NotchPanel::setCoreFrame(const QRectF& frame) {
    const QRectF qtFrame = m_screens ? m_screens->toQt(frame) : frame;
    // toAlignedRect() rounds outward to whole pixels, so a fractional frame is never cut off.
    // Comparing first avoids a needless geometry change.
    const QRect rect = qtFrame.toAlignedRect();
    if (rect != geometry())
        setGeometry(rect);
    // Applies the stored outline again after each frame change.
    if (!m_outline.isEmpty())
        setVisibleOutline(m_outline);
}

void NotchPanel::makeKey() {
    // A hidden window is not activated.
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
    // With a compositor the outline is only stored; the transparent background keeps the corners
    // clear.
    if (m_translucent)
        return;
    if (outline.isEmpty()) {
        clearMask();
        return;
    }
    // The curved outline is flattened into a polygon with integer points, so the mask edge is
    // stepped to whole pixels.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void NotchPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindowHandle();
}

void NotchPanel::watchWindowHandle() {
    // showEvent runs on every show, so m_watching keeps this to one filter. windowHandle() is null
    // until the native window exists.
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
        // childAt() returns null over the panel's own background, so such clicks do not take the
        // keyboard.
        QWidget* target = childAt(press->position().toPoint());
        if (target && (target->focusPolicy() & Qt::ClickFocus) && !isActiveWindow())
            makeKey();
        break;
    }
    default:
        break;
    }
    // Always false, so every event goes on to the views as usual.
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
