#pragma once

#include <QObject>

#include <functional>

class NotchState;
class QTimer;

// Gives back, a while after the notch has collapsed, what only the hover bar
// and the panels needed: the rendered pixmaps and symbols they left in Qt's
// and the program's caches, and the heap their views freed. Nothing is
// released while the notch is open, nor twice for one opening.
class CacheRelease final : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultDelayMs = 20000;

    // `release` is what runs; by default releaseNow().
    explicit CacheRelease(NotchState* state, std::function<void()> release = {},
                          QObject* parent = nullptr);

    // Clears Qt's pixmap cache and the symbols' caches, and returns the
    // heap's free pages to the system.
    static void releaseNow();

    const QTimer* timer() const { return m_timer; }
    void setDelay(int ms);

private:
    void stateChanged();

    NotchState* m_state;
    std::function<void()> m_release;
    QTimer* m_timer;
    // The notch has been open since the last release.
    bool m_used = false;
};
