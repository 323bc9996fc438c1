/*
 * Eases per-row amounts along an out-cubic curve on one shared clock. fadeTo() stores a row's
 * start, target and start time, and value() works out the amount from elapsed time whenever it is
 * asked. The 16 ms frame timer's tick() drops finished rows, emits changed(), and stops once no
 * row is left.
 */
#include "ui/FadeTracker.h"

#include <QEasingCurve>
#include <QTimer>

#include <algorithm>

FadeTracker::FadeTracker(int durationMs, QObject* parent)
    : QObject(parent), m_durationMs(std::max(1, durationMs)), m_frame(new QTimer(this)) {
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, &FadeTracker::tick);
    m_clock.start();
}

void FadeTracker::fadeTo(const QUuid& row, double target, double from) {
    const double start = value(row, from);
    if (start == target && !m_rows.contains(row))
        return;
    m_rows.insert(row, Fade{start, target, m_clock.elapsed()});
    if (!m_frame->isActive())
        m_frame->start();
    Q_EMIT changed();
}

void FadeTracker::settle(const QUuid& row) {
    if (m_rows.remove(row))
        Q_EMIT changed();
}

double FadeTracker::value(const QUuid& row, double resting) const {
    const auto found = m_rows.constFind(row);
    if (found == m_rows.cend())
        return resting;
    const double t = std::clamp(
        static_cast<double>(m_clock.elapsed() - found->startMs) / m_durationMs, 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    return found->from + (found->target - found->from) * eased;
}

void FadeTracker::tick() {
    const qint64 now = m_clock.elapsed();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (now - it->startMs >= m_durationMs)
            it = m_rows.erase(it);
        else
            ++it;
    }
    if (m_rows.isEmpty())
        m_frame->stop();
    Q_EMIT changed();
}
