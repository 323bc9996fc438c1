/*
 * Draws the translucent panel background and attaches it to widgets. glassBackground gives each
 * widget one event-filter object, which paints the background on every paint event before the
 * widget's own painting runs, because the filter lets the event through. paintGlassBackground
 * fills a rounded rect and strokes a hairline inset by half its pen width. The filter object is a
 * child of the widget, so it lives and dies with it.
 */
#include "extensions/ViewModifiers.h"

#include "support/SafeNumber.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace {

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // The radius is capped at half the shorter side, e.g. 20 for a 100×40 rect, and it goes no
    // lower than 0, even for an empty rect.
    const double limit = std::max(0.0, std::min(rect.width(), rect.height()) / 2);
    const double r = std::clamp(radius, 0.0, limit);
    path.addRoundedRect(rect, r, r);
    return path;
}

// Paints the background when the widget is about to paint itself.
class GlassBackgroundPainter final : public QObject {
public:
    GlassBackgroundPainter(QWidget* widget, double cornerRadius)
        : QObject(widget), m_widget(widget), m_cornerRadius(cornerRadius) {
        widget->installEventFilter(this);
    }

    void setCornerRadius(double radius) {
        m_cornerRadius = radius;
        m_widget->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            QPainter painter(m_widget);
            ViewModifiers::paintGlassBackground(painter, QRectF(m_widget->rect()), m_cornerRadius);
        }
        // Returning false passes the paint event on, so the widget then paints over this
        // background.
        return false;
    }

private:
    QWidget* m_widget;
    double m_cornerRadius;
};

} // namespace

namespace ViewModifiers {

void paintGlassBackground(QPainter& painter, const QRectF& rect, double cornerRadius) {
    const double radius = std::max(0.0, SafeNumber::finiteOr(cornerRadius, 0));
    // save and restore leave the caller's painter hint, pen and brush as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill(Qt::white);
    fill.setAlphaF(glassFillOpacity);
    painter.fillPath(roundedRect(rect, radius), fill);
    QColor line(Qt::white);
    line.setAlphaF(glassBorderOpacity);
    painter.setPen(QPen(line, glassBorderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half its width (0.25) keeps the whole
    // 0.5-wide line inside rect. The radius shrinks by the same amount to stay concentric, e.g. 12
    // becomes 11.75.
    const double half = glassBorderWidth / 2;
    painter.drawPath(
        roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    painter.restore();
}

void glassBackground(QWidget* widget, double cornerRadius) {
    if (!widget)
        return;
    // Reuses a painter already attached, so repeated calls only change the radius and do not stack
    // backgrounds.
    for (QObject* child : widget->children()) {
        if (auto* existing = dynamic_cast<GlassBackgroundPainter*>(child)) {
            existing->setCornerRadius(cornerRadius);
            return;
        }
    }
    // Parented to the widget, which owns and deletes it.
    new GlassBackgroundPainter(widget, cornerRadius);
    widget->update();
}

} // namespace ViewModifiers
