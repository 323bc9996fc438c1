/*
 * Runs `m_work` on a single-shot timer that is re-armed after each run, only while switched on and
 * at least one watcher counts. update() is the gate, called by setOn and by watchedChanged.
 * schedule() asks `m_untilDue` how long the last result stays fresh, then either runs at once or
 * waits at most one interval. run() sets `m_running` around the work, so an update() that the work
 * triggers starts no second run.
 */
#include "support/WatchedTimer.h"

#include "support/Watchers.h"

#include <algorithm>

WatchedTimer::WatchedTimer(int intervalMs, std::function<void()> work, QObject* parent)
    : QObject(parent), m_work(std::move(work)), m_watchers(new Watchers(this)),
      m_intervalMs(std::max(1, intervalMs)) {
    // Each run re-arms the timer, so runs never overlap and each gap counts from the end of the
    // work.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WatchedTimer::run);
    connect(m_watchers, &Watchers::watchedChanged, this, &WatchedTimer::update);
}

void WatchedTimer::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void WatchedTimer::setInterval(int ms) {
    m_intervalMs = std::max(1, ms);
    if (m_timer.isActive()) {
        m_timer.stop();
        schedule();
    }
}

void WatchedTimer::update() {
    if (!m_on || !m_watchers->any()) {
        m_timer.stop();
        return;
    }
    // A run under way schedules the next one when it ends.
    if (!m_running && !m_timer.isActive())
        schedule();
}

void WatchedTimer::schedule() {
    const qint64 wait = m_untilDue ? m_untilDue() : 0;
    if (wait > 0)
        m_timer.start(static_cast<int>(std::min<qint64>(wait, m_intervalMs)));
    else
        run();
}

void WatchedTimer::run() {
    m_running = true;
    m_work();
    m_running = false;
    // The work may have switched it off, or sent its last view away.
    if (m_on && m_watchers->any())
        m_timer.start(m_intervalMs);
}
