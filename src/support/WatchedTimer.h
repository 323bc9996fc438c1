#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class Watchers;

// Periodic work that only views need: it runs every interval while switched
// on and watched (a view that shows its result on screen), and not at all
// otherwise. When it comes to run (switched on while watched, or the first
// view coming) it runs as soon as it is due, so a view never shows a value
// older than the interval: at once, unless `untilDue` says how long the last
// result stays fresh.
class WatchedTimer final : public QObject {
    Q_OBJECT
public:
    // Milliseconds until the work is due again; 0 or less: now.
    using UntilDue = std::function<qint64()>;

    WatchedTimer(int intervalMs, std::function<void()> work, QObject* parent = nullptr);

    void setUntilDue(UntilDue untilDue) { m_untilDue = std::move(untilDue); }
    Watchers* watchers() const { return m_watchers; }

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // Whether the work is scheduled (or running): on and watched.
    bool isRunning() const { return m_running || m_timer.isActive(); }
    int interval() const { return m_intervalMs; }
    // A running schedule follows at once, its next run as due says.
    void setInterval(int ms);
    // The timer of the next run.
    const QTimer* timer() const { return &m_timer; }

private:
    void update();
    void schedule();
    void run();

    std::function<void()> m_work;
    UntilDue m_untilDue;
    Watchers* m_watchers;
    QTimer m_timer{this};
    int m_intervalMs;
    bool m_on = false;
    bool m_running = false;
};
