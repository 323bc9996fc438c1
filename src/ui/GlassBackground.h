#pragma once

#include <QWidget>

class QPainter;

// The translucent rounded panel behind input rows: white at a fixed low
// opacity, with an optional white hairline along its edge. Children placed in
// it (a text field and its padding) draw over it.
class GlassBackground final : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.08;
    static constexpr double borderOpacity = 0.1;
    static constexpr double borderWidth = 0.5;

    explicit GlassBackground(QWidget* parent = nullptr);
    GlassBackground(double cornerRadius, double opacity, bool showBorder,
                    QWidget* parent = nullptr);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // Kept for callers that state it; the fill always uses fillOpacity, which
    // is the look every panel is designed against.
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool show);

    // Draws the background into `rect`. The hairline lies inside the rect.
    static void paint(QPainter& painter, const QRectF& rect, double cornerRadius, bool showBorder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius = 0;
    double m_opacity = 1;
    bool m_showBorder = true;
};
