#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

// A small bar graph that shows that something is playing. It analyses no
// sound: while playing, thirty times a second every bar moves 35 % of the way
// towards a new random height; when playback stops the bars sink to a flat
// resting row. Bars grow upwards from a common bottom line and are filled
// with the tint colour (the palette's highlight colour when there is none),
// at 0.9 opacity at the top fading to 0.5 at the bottom.
//
// The 1/30 s timer runs only while playing and visible; each firing steps
// the bars in its own event. Each step shows its heights at once (the steps
// are the motion), and bars are drawn on whole device pixels: the widget
// repaints only when a drawn bar changes.
class FrameTimer;

class AudioVisualizer final : public QWidget {
    Q_OBJECT

public:
    // Sizes in points.
    struct Geometry {
        int barCount = 0;
        double spacing = 0;
        double barWidth = 0;
        double restingHeight = 0;
        double maximumHeight = 0;
        bool operator==(const Geometry&) const = default;
    };

    static constexpr int tickIntervalMs = 1000 / 30;
    static constexpr double stepFraction = 0.35;
    static constexpr int restAnimationMs = 300; // sinking to rest, ease out
    static constexpr double topOpacity = 0.9;
    static constexpr double bottomOpacity = 0.5;

    // A uniform random number in the closed range [lower, upper].
    using RandomSource = std::function<double(double lower, double upper)>;

    AudioVisualizer(bool isPlaying, bool isCompact, std::optional<QColor> tintColor,
                    QWidget* parent = nullptr);

    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    bool isCompact() const { return m_isCompact; }
    void setIsCompact(bool compact);
    std::optional<QColor> tintColor() const { return m_tintColor; }
    void setTintColor(const std::optional<QColor>& color);
    // The colour the bars are drawn in.
    QColor barColor() const;

    // The heights the bars are moving to (may be shorter or longer than the
    // bar count right after the geometry changed).
    const QList<double>& barHeights() const { return m_barHeights; }
    // The height bar `index` has on screen at this moment.
    double displayedHeight(int index) const;
    // Whether the 1/30 s timer runs.
    bool isAnimating() const;
    // Steps on `timer`, shared with other animations, instead of a timer of
    // its own; still thirty times a second when the shared one runs faster.
    void setFrameTimer(FrameTimer* timer);
    // The solid colour the visualiser stands on, when it is known: it fills
    // its rectangle with it, so a frame repaints the visualiser alone and
    // nothing beneath it.
    std::optional<QColor> backdrop() const { return m_backdrop; }
    void setBackdrop(const std::optional<QColor>& color);
    // Replaces the random numbers (tests use fixed ones).
    void setRandomSource(RandomSource source);

    static Geometry geometry(bool compact);
    static QList<double> restingHeights(const Geometry& geometry);
    // The height of bar `index`: its entry, or the resting height when the
    // list has none.
    static double heightAt(const QList<double>& heights, int index, const Geometry& geometry);
    // One step: every bar moves stepFraction of the way to a random target
    // drawn from [restingHeight, maximumHeight]; the list gets the bar count.
    static QList<double> nextHeights(const QList<double>& current, const Geometry& geometry,
                                     const RandomSource& random);
    // Uniform numbers from the system generator.
    static RandomSource systemRandom();
    // Where the bars stand in a frame: side by side, centred across; as a
    // group as tall as the tallest bar, centred vertically, each bar resting
    // on the group's bottom line.
    static QList<QRectF> barRects(const QList<double>& heights, const Geometry& geometry,
                                  const QSizeF& frame);
    // The heights rounded to whole device pixels at `pixelRatio`.
    static QList<double> pixelHeights(const QList<double>& heights, double pixelRatio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void sharedFrame();
    void updateBars();
    void startAnimating();
    void stopAnimating(bool animated);
    void moveTo(const QList<double>& target, int durationMs, QEasingCurve::Type curve);
    void showHeights(const QList<double>& heights);
    QList<double> displayedHeights() const;
    QList<double> drawnHeights() const;
    void updateIfMoved();

    bool m_isPlaying = false;
    bool m_isCompact = false;
    std::optional<QColor> m_tintColor;
    std::optional<QColor> m_backdrop;
    QList<double> m_barHeights;
    // What is drawn: m_from eased towards m_to by m_progress.
    QList<double> m_from;
    QList<double> m_to;
    double m_progress = 1;
    // What the last paint drew, or was asked to draw.
    QList<double> m_drawn;
    QVariantAnimation m_barAnimation;
    QTimer m_timer;
    QPointer<FrameTimer> m_sharedTimer;
    QElapsedTimer m_sinceStep;
    RandomSource m_random;
};
