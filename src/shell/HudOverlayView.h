#pragma once

#include "models/NotchEnums.h"
#include "ui/NotchShape.h"

#include <QString>
#include <QWidget>

class AnimatedSlider;
class NotchState;

// The volume and brightness overlay: a symbol for the kind of change over a
// level bar, on a black veil cut to the flared notch outline, filling the
// whole notch surface. It follows the overlay fields of NotchState; whether
// it is shown is the notch content view's decision. While the state holds no
// overlay type it keeps showing the last one (for its fade-out). Assistive
// tools read it as one level ("Volume", "Brightness") from 0 to 1.
class HudOverlayView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 16;
    static constexpr double spacing = 8;
    static constexpr double symbolSize = 20;
    static constexpr double veilOpacity = 0.85;

    explicit HudOverlayView(NotchState* state, QWidget* parent = nullptr);

    // The symbol for one kind of change at the given level.
    static QString hudIconName(HUDType type, double hudValue);
    // What assistive tools call the level of one kind of change.
    static QString levelName(HUDType type);
    // The outline the veil is cut to, whatever the notch's state.
    static NotchShape outline();

    HUDType type() const { return m_type; }
    QString iconName() const;
    // The level bar: display-only, a drag on it changes nothing.
    AnimatedSlider* levelBar() const { return m_levelBar; }

    // Steps the level bar's spring (its timer does this on screen).
    void advanceAnimations(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QRectF contentRect() const;

    NotchState* m_state;
    HUDType m_type = HUDType::volume;
    AnimatedSlider* m_levelBar;
};
