#include "support/Throttle.h"

#include <algorithm>
#include <utility>

Throttle::Throttle(int intervalMs, std::function<void()> work, QObject* parent)
    : QObject(parent), m_work(std::move(work)), m_intervalMs(std::max(0, intervalMs)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Throttle::intervalEnded);
}

void Throttle::request() {
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    const qint64 since = m_lastRun.isValid() ? m_lastRun.elapsed() : m_intervalMs;
    if (since < m_intervalMs) {
        // Within the interval after a run: one more run at its end. A lone
        // request arms no timer at all.
        m_pending = true;
        m_timer.start(static_cast<int>(m_intervalMs - since));
        return;
    }
    run();
}

void Throttle::cancel() {
    m_timer.stop();
    m_pending = false;
    m_lastRun.invalidate();
}

void Throttle::intervalEnded() {
    if (!m_pending)
        return;
    m_pending = false;
    run();
}

void Throttle::run() {
    m_lastRun.start();
    m_work();
}
