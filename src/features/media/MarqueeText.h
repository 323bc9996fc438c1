#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// A one-line label for titles that may not fit: when the text is wider than
// the widget, two copies of it, 40 points apart, slide towards the leading
// edge at 30 points per second in an endless seamless loop; otherwise it
// stands still at the leading edge. The widget is 16 points high and clips
// whatever extends beyond that. The text is drawn literally (never rich text,
// no shortcut markers) on one line.
//
// The loop runs only while the text overflows and the widget is visible; a
// text change snaps the content back to its start and resumes scrolling
// 0.15 s later. The content moves in whole device pixels: its timer fires
// about once per pixel of travel, the shift is read off the clock (a late
// frame catches up rather than lags), and the widget repaints only when the
// shift has moved to another pixel.
//
// While the text overflows, its two ends fade out over a few points at the
// widget's left and right edges instead of being cut mid-letter.
//
// However long the text, only its head is laid out (as much as a line can
// ever show, at most maxShownWidth points, the rest elided), once per text,
// font or colour: the scrolling frames draw a picture of it, not the text.
// Assistive tools read the text as it stands, still, up to a name's length.
class FrameTimer;

class MarqueeText final : public QWidget {
    Q_OBJECT

public:
    static constexpr double gap = 40;          // points between the two copies
    static constexpr double speed = 30;        // points per second
    static constexpr int frameHeight = 16;     // points
    static constexpr int restartDelayMs = 150; // after a text change
    // The widest the shown text gets; a longer one ends in "…".
    static constexpr double maxShownWidth = 4096;

    MarqueeText(const QString& text, const QFont& font, const QColor& color,
                QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The font is the widget's font (QWidget::setFont).

    // The text as it is laid out and drawn: on one line, and no longer than
    // a line can ever show (the rest elided).
    QString shownText() const { return m_shownText; }
    // The width of the shown text on one line in the widget's font.
    double textWidth() const { return m_textWidth; }
    // Whether the text overflows the widget (and so scrolls while visible).
    bool isScrolling() const { return shouldScroll(m_textWidth, width()); }
    // Whether the loop is running now.
    bool isAnimating() const;
    // Runs the loop on `timer`, shared with other animations, instead of a
    // timer of its own.
    void setFrameTimer(FrameTimer* timer);
    // The current shift of the scrolling content, 0 ... -cycleLength, on
    // whole device pixels.
    double offset() const { return m_offset; }
    // Milliseconds between frames: the time the text takes to travel one
    // device pixel at `pixelRatio`.
    static int frameIntervalMs(double pixelRatio);

    // Replaces the clock the loop reads, in seconds (tests use a fake one).
    void setClock(std::function<double()> seconds);
    // What the frame timer does: moves the content to where the clock puts
    // it, repainting only when that is another device pixel.
    void advanceFrame();

    // A text scrolls only when strictly wider than the room it gets.
    static bool shouldScroll(double textWidth, double availableWidth);
    // Distance of one loop (the text and the gap) and its time in seconds;
    // a text of no width has no loop (0).
    static double cycleLength(double textWidth);
    static double cycleDuration(double textWidth);
    // The shift `seconds` after the loop started.
    static double offsetAt(double textWidth, double seconds);
    // The text as it is shown: line breaks and tabs become spaces.
    static QString singleLine(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void measure();
    // The picture of the shown text that the scrolling frames draw.
    const QImage& picture();
    // Starts or stops the loop to match overflow and visibility.
    void updateAnimation();
    void startAnimation();
    // Runs the frames, on the shared timer when there is one.
    void runFrames(int intervalMs);
    void resetAnimation();

    QString m_text;
    QString m_shownText;
    QColor m_color;
    QImage m_picture;      // null until drawn for the current text, font and colour
    QImage m_layer;        // the frame's part of the line, its ends faded, while scrolling
    QString m_stillText;   // the shown text elided to the width of...
    int m_stillWidth = -1; // ...this many points
    double m_textWidth = 0;
    double m_offset = 0;
    // The loop: a frame timer and when the loop started on the clock.
    QTimer m_frameTimer;
    QPointer<FrameTimer> m_sharedTimer;
    std::function<double()> m_clock;
    double m_loopStart = 0;
    QTimer m_restartTimer;
};
