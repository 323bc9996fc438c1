#pragma once

#include <QPainterPath>
#include <QWheelEvent>
#include <QWidget>

#include <functional>

class ScreenProvider;

// The notch panel: a frameless window above the top bar, on every desktop,
// that takes no keyboard focus when shown. It is placed with core (bottom-left)
// geometry. Without a compositor it is masked to the notch outline, so its
// corners stay clear and clicks there reach the windows below; inside the mask
// it is black, so the outline's soft edge fades into the notch, not into a
// light window background. It shows tooltips whether or not it has the
// keyboard.
class NotchPanel final : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanel(ScreenProvider* screens, QWidget* parent = nullptr);

    // The panel's frame in core coordinates.
    QRectF coreFrame() const;
    // Moves and resizes the panel. The visible outline keeps its place on the
    // screen throughout: the notch views centre it on the panel, which grows
    // and shrinks about the same centre.
    void setCoreFrame(const QRectF& frame);

    // Keyboard focus: taken while the panel is expanded; given up by its
    // controls when it closes.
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
    void paintEvent(QPaintEvent* event) override;

private:
    void watchWindowHandle();
    void applyMask(const QRegion& region);

    ScreenProvider* m_screens;
    bool m_translucent = false;
    bool m_watching = false;
    WId m_steadyWindow = 0;
    QPainterPath m_outline;
};
