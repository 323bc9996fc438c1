/*
 * Draws a centred row of round dots, one per work phase of a cycle, and fills the first ones up to
 * the number completed in the current cycle. setSessions stores the cycle length, the running
 * session total and the fill colour. It resizes the widget only when the cycle length changes,
 * then repaints. The accessible name reads the same filled count and cycle length, so it matches
 * what is drawn.
 */
#include "features/pomodoro/PomodoroSessionDots.h"

#include "extensions/NotchColors.h"
#include "ui/Accessibility.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PomodoroSessionDots::PomodoroSessionDots(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sessionDots"));
    setFixedSize(sizeHint());
    Accessibility::describe(
        this, {.role = QAccessible::StaticText, .name = [this] {
                   return QStringLiteral("%1 of %2 sessions").arg(filledCount()).arg(m_cycle);
               }});
}

void PomodoroSessionDots::setSessions(int cycle, std::int64_t sessionsCompleted,
                                      const QColor& filledColor) {
    // A cycle below 1 becomes 1, so the modulo in filledCount never divides by zero.
    const int sane = std::max(1, cycle);
    // With nothing changed there is no resize, no accessibility notice and no repaint.
    if (sane == m_cycle && sessionsCompleted == m_sessions && filledColor == m_filled)
        return;
    const bool resized = sane != m_cycle;
    const int filledBefore = filledCount();
    const int cycleBefore = m_cycle;
    m_cycle = sane;
    m_sessions = sessionsCompleted;
    m_filled = filledColor;
    if (resized) {
        setFixedSize(sizeHint());
        updateGeometry();
    }
    // Screen readers are told of a new name only when the filled count or the dot count changes,
    // not for a colour change alone.
    if (filledCount() != filledBefore || m_cycle != cycleBefore)
        Accessibility::nameChanged(this);
    update();
}

int PomodoroSessionDots::filledCount() const {
    // Example: a cycle of 4 with 10 sessions gives 2 filled dots. A negative total leaves a
    // negative remainder, which is clamped to 0.
    const std::int64_t inCycle = m_sessions % m_cycle;
    return static_cast<int>(std::max<std::int64_t>(0, inCycle));
}

QSize PomodoroSessionDots::sizeHint() const {
    // Example: 4 dots give 4 * 6 + 3 * 4 = 36 pixels wide and 6 high.
    const double width = m_cycle * dotSize + (m_cycle - 1) * spacing;
    return QSize(int(std::ceil(width)), int(dotSize));
}

void PomodoroSessionDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Centres the dots in whatever size the widget actually has, not only in its size hint.
    const double left = (width() - (m_cycle * dotSize + (m_cycle - 1) * spacing)) / 2;
    const double top = (height() - dotSize) / 2;
    const int filled = filledCount();
    for (int i = 0; i < m_cycle; ++i) {
        painter.setBrush(i < filled ? m_filled : NotchColors::surface());
        painter.drawEllipse(QRectF(left + i * (dotSize + spacing), top, dotSize, dotSize));
    }
}
