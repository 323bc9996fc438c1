#pragma once

#include <QPainterPath>
#include <QWheelEvent>
#include <QWidget>

#include <functional>

class ScreenProvider;

// The notch panel: a frameless window above the top bar, on every desktop,
// that takes no keyboard focus when shown. It is placed with core (bottom-left)
// geometry. Without a compositor it is masked to the notch outline, so its
// corners stay clear and clicks there reach the windows below.
class NotchPanel final : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanel(ScreenProvider* screens, QWidget* parent = nullptr);

    // The panel's frame in core coordinates.
    QRectF coreFrame() const;
    void setCoreFrame(const QRectF& frame);

    // Keyboard focus: taken for the panels that accept typing, given up otherwise.
    void makeKey();
    void resignKey();
    bool isKey() const;

    // The outline to keep visible when there is no compositor; the notch views
    // update it as their surface changes. Empty: the whole window.
    void setVisibleOutline(const QPainterPath& outline);
    bool usesShapeMask() const { return !m_translucent; }

Q_SIGNALS:
    void pointerEntered();
    void pointerExited();
    // Every scroll over the panel, before the views under the pointer see it.
    void scrolled(QWheelEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchWindowHandle();

    ScreenProvider* m_screens;
    bool m_translucent = false;
    bool m_watching = false;
    QPainterPath m_outline;
};
