/*
 * Frees the caches a while after the notch collapses, at most once per opening. stateChanged marks
 * m_used and stops the timer while the notch is open. On collapse it starts the single-shot timer,
 * but only if the notch was opened since the last release. The timeout checks both conditions
 * again before clearing the flag and running m_release.
 */
#include "ui/CacheRelease.h"

#include "models/NotchState.h"
#include "support/HeapRelease.h"
#include "support/Symbols.h"

#include <QPixmapCache>
#include <QTimer>

// An empty release function falls back to releaseNow.
CacheRelease::CacheRelease(NotchState* state, std::function<void()> release, QObject* parent)
    : QObject(parent), m_state(state),
      m_release(release ? std::move(release) : std::function<void()>(&CacheRelease::releaseNow)),
      m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(defaultDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The notch may have reopened, or the release already run, since the timer started.
        if (!m_used || m_state->expandedState() != NotchExpandedState::collapsed)
            return;
        m_used = false;
        m_release();
    });
    connect(state, &NotchState::expandedStateChanged, this, &CacheRelease::stateChanged);
    // Takes in the state the notch is in at construction.
    stateChanged();
}

// The new interval applies from the timer's next start.
void CacheRelease::setDelay(int ms) {
    m_timer->setInterval(ms);
}

void CacheRelease::stateChanged() {
    if (m_state->expandedState() == NotchExpandedState::collapsed) {
        if (m_used)
            m_timer->start();
    } else {
        m_used = true;
        m_timer->stop();
    }
}

// The pixmap and symbol caches are cleared first so that the memory they free can be given back by
// HeapRelease::now.
void CacheRelease::releaseNow() {
    QPixmapCache::clear();
    Symbols::releaseCaches();
    // What the views and caches freed sits in the heap's free lists.
    HeapRelease::now();
}
