#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

// The small indeterminate progress sign: eight spokes around a centre, one
// bright, the brightness running round once a second. It animates only while
// it is visible; the spokes fill the widget's smaller side.
class ActivityIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int frameIntervalMs = 100;
    static constexpr int spokes = 8;

    // `side` is the square size it asks for.
    explicit ActivityIndicator(int side, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool isAnimating() const;

    QSize sizeHint() const override;

    // Draws the sign into `rect` at a moment (milliseconds on any steady
    // clock), for painters that have no widget for it (list rows).
    static void paint(QPainter& painter, const QRectF& rect, qint64 moment, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    QColor m_color;
    QTimer* m_timer;
};
