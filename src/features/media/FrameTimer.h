#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// One frame timer for several animations shown side by side (the hover
// bar's title and visualiser): one wakeup per frame for all of them, so
// their repaints come together. It runs while anyone has joined, at the
// shortest interval asked for; a member that is destroyed leaves.
class FrameTimer final : public QObject {
    Q_OBJECT

public:
    explicit FrameTimer(QObject* parent = nullptr);

    // Joins, or asks for another interval (at least 1 ms).
    void join(QObject* member, int intervalMs);
    void leave(QObject* member);
    bool hasJoined(const QObject* member) const { return m_members.contains(member); }
    bool isActive() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

    // Moves `member` from the timer it kept in `slot` (leaving it) to `next`
    // (nullptr for none), whose frames then call `onFrame`; it joins `next`
    // when it next runs.
    static void hand(QPointer<FrameTimer>& slot, FrameTimer* next, QObject* member,
                     std::function<void()> onFrame);

Q_SIGNALS:
    void frame();

private:
    void restart();

    QTimer m_timer;
    QHash<const QObject*, int> m_members;
};
