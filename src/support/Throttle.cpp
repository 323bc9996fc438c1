#include "support/Throttle.h"

#include <utility>

Throttle::Throttle(int intervalMs, std::function<void()> work, QObject* parent)
    : QObject(parent), m_work(std::move(work)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Throttle::intervalEnded);
}

void Throttle::request() {
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    m_timer.start();
    m_work();
}

void Throttle::cancel() {
    m_timer.stop();
    m_pending = false;
}

void Throttle::intervalEnded() {
    if (!m_pending)
        return;
    m_pending = false;
    m_timer.start();
    m_work();
}
