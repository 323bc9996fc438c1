/*
 * A widget repaints every frameIntervalMs while it is shown, through a timer connected to
 * update(). The static paint() works out the bright spoke from the moment it is given, so a list
 * row that passes the same clock draws the same phase.
 */
#include "ui/ActivityIndicator.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

ActivityIndicator::ActivityIndicator(int side, QWidget* parent)
    : QWidget(parent), m_side(side), m_color(255, 255, 255, 200), m_timer(new QTimer(this)) {
    setAccessibleName(QStringLiteral("Loading"));
    // Clicks pass through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFixedSize(side, side);
    m_timer->setInterval(frameIntervalMs);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ActivityIndicator::setColor(const QColor& color) {
    m_color = color;
    update();
}

bool ActivityIndicator::isAnimating() const {
    return m_timer->isActive();
}

QSize ActivityIndicator::sizeHint() const {
    return {m_side, m_side};
}

void ActivityIndicator::paint(QPainter& painter, const QRectF& rect, qint64 moment,
                              const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const QPointF centre = rect.center();
    const double outer = side / 2;
    const double inner = outer * 0.45;
    // The stroke is at least 1 pixel wide. The outer end is pulled in by half the width, so the
    // round cap stays inside the rect.
    const double width = std::max(1.0, side / 9);
    // Each spoke lasts 1000 / 8 = 125 ms, so `lead` cycles 0 to 7 once a second. For example, a
    // moment of 1375 gives 11 % 8 = 3.
    const int lead = static_cast<int>((moment / (1000 / spokes)) % spokes);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < spokes; ++i) {
        // Spoke 0 points straight up, and the angle grows clockwise in Qt's downward y axis.
        const double angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        const int age = (lead - i + spokes) % spokes;
        QColor spoke = color;
        // Alpha is the base alpha times (1 − 0.8·age/7): the lead spoke gets the full alpha and
        // the oldest keeps 20%.
        spoke.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - 0.8 * age / (spokes - 1))));
        QPen pen(spoke, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * inner, centre + direction * (outer - width / 2));
    }
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), QDateTime::currentMSecsSinceEpoch(), m_color);
}

void ActivityIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only between show and hide.
    m_timer->start();
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}
