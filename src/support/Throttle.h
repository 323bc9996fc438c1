#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs a piece of work at most once per interval however often it is asked
// for: the first request runs it at once, requests that arrive within the
// interval after a run are gathered into one more run at its end. A burst of
// a thousand requests thus runs the work a handful of times, the last run
// coming after the burst, so nothing asked for is lost. A request that comes
// alone wakes nothing afterwards.
class Throttle final : public QObject {
    Q_OBJECT
public:
    Throttle(int intervalMs, std::function<void()> work, QObject* parent = nullptr);

    void request();
    // Forgets a gathered request and lets the next one run at once.
    void cancel();
    // Whether a request waits for the end of the interval.
    bool isPending() const { return m_pending; }

private:
    void intervalEnded();
    void run();

    std::function<void()> m_work;
    qint64 m_intervalMs;
    QElapsedTimer m_lastRun;
    QTimer m_timer{this};
    bool m_pending = false;
};
