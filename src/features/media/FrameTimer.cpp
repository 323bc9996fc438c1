/*
 * Gives one QTimer to several members, at the shortest interval any of them asked for. join and
 * leave edit the member map and call restart. A destroyed connection removes a member that dies.
 * hand moves a member's frame connection from one timer to another; joining is a separate step.
 */
#include "features/media/FrameTimer.h"

#include <algorithm>

FrameTimer::FrameTimer(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameTimer::frame);
}

void FrameTimer::join(QObject* member, int intervalMs) {
    if (!member)
        return;
    // Connected only on the first join, so a rejoin with a new interval adds no second connection.
    if (!m_members.contains(member))
        connect(member, &QObject::destroyed, this, [this, member] { leave(member); });
    // The insert replaces an earlier interval; zero or negative becomes 1 ms.
    m_members.insert(member, std::max(1, intervalMs));
    restart();
}

void FrameTimer::leave(QObject* member) {
    // Leaving without having joined does nothing.
    if (!m_members.remove(member))
        return;
    disconnect(member, &QObject::destroyed, this, nullptr);
    restart();
}

void FrameTimer::hand(QPointer<FrameTimer>& slot, FrameTimer* next, QObject* member,
                      std::function<void()> onFrame) {
    if (slot) {
        slot->leave(member);
        // Removes every connection from the old timer to the member, including its frame
        // connection.
        disconnect(slot, nullptr, member, nullptr);
    }
    slot = next;
    if (next)
        connect(next, &FrameTimer::frame, member, std::move(onFrame));
}

void FrameTimer::restart() {
    if (m_members.isEmpty()) {
        m_timer.stop();
        return;
    }
    // Members asking for 33 and 8 ms run the timer at 8 ms.
    const int interval = *std::min_element(m_members.cbegin(), m_members.cend());
    // A running timer keeps its rhythm unless the interval changes.
    if (!m_timer.isActive() || m_timer.interval() != interval)
        m_timer.start(interval);
}
