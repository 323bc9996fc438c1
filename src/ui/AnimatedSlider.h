#pragma once

#include "core/SpringAnimation.h"

#include <QColor>
#include <QWidget>

#include <optional>

// A level bar: a capsule track across the full width, a capsule fill in the
// tint colour that springs to each new value (or takes it at once, for a bar
// that is fed often), and an optional round thumb at the end of the fill. The
// fill ends on a whole device pixel; a change that leaves it there repaints
// nothing. Pressing or dragging anywhere on it reports the value
// under the pointer through valueEdited(); the shown value changes only
// through setValue(), so an owner that ignores the signal gets a bar that
// merely displays. Assistive tools see a slider while the signal is taken,
// else a progress bar; either reads the shown value within the range.
class AnimatedSlider final : public QWidget {
    Q_OBJECT

public:
    static constexpr double trackOpacity = 0.15;
    static constexpr double thumbSizeFactor = 2.5;
    static constexpr double thumbDragScale = 1.2;
    static constexpr double shadowOpacity = 0.3;
    static constexpr double shadowRadius = 2;
    static constexpr double shadowOffsetY = 1;
    static constexpr Spring fillSpring{0.3, 0.8, 0};
    static constexpr Spring thumbSpring{0.2, 0.825, 0};

    explicit AnimatedSlider(QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Shows a new value; the fill springs to it while the slider is on screen.
    void setValue(double value);
    // The value as the fill shows it: within the range.
    double shownValue() const;
    // Whether the fill springs to a new value (the default) or shows it at once.
    bool isAnimated() const { return m_animated; }
    void setAnimated(bool animated);

    double lowerBound() const { return m_lower; }
    double upperBound() const { return m_upper; }
    // A closed range: bounds given the wrong way round are swapped, bounds
    // that are not finite are ignored.
    void setRange(double lower, double upper);

    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color);

    // Thickness of the track in points.
    double trackHeight() const { return m_trackHeight; }
    void setTrackHeight(double height);

    bool showThumb() const { return m_showThumb; }
    void setShowThumb(bool show);

    bool isDragging() const { return m_isDragging; }

    // Part of the track that `value` fills, 0...1; 0 for an empty range.
    static double fillFraction(double value, double lower, double upper);
    // The value a pointer at `x` sets on a slider `width` wide; nothing when
    // the width (or x) gives no position.
    static std::optional<double> valueForPosition(double x, double width, double lower,
                                                  double upper);
    // Height the slider takes: the thumb's diameter when it has one.
    static double frameHeight(double trackHeight, bool showThumb);

    // What is drawn at this moment, while the springs move.
    double displayedFillFraction() const { return m_fill.scalar(); }
    double displayedThumbScale() const { return m_thumbScale.scalar(); }
    // Steps the fill and thumb springs (the timers do this on screen).
    void advanceAnimations(double seconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user pressed or dragged to this value.
    void valueEdited(double value);
    void isDraggingChanged(bool dragging);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void editAt(double x);
    void setDragging(bool dragging);
    void updateFill(bool animated);
    void updateFrame();
    int frameHeightPixels() const;
    // Width of the fill as drawn: on whole device pixels.
    double drawnFillWidth() const;
    void fillMoved();

    double m_value = 0;
    double m_lower = 0;
    double m_upper = 1;
    QColor m_tintColor = Qt::white;
    double m_trackHeight = 4;
    bool m_showThumb = false;
    bool m_isDragging = false;
    bool m_animated = true;
    double m_drawnFill = -1; // the fill width last drawn or asked for
    SpringAnimator m_fill;
    SpringAnimator m_thumbScale;
};
