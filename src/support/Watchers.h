#pragma once

#include <QObject>

// How many views show what a manager keeps fresh. A view counts itself in
// while it is on screen (ShownWatch in ui/); the manager ticks, polls or
// samples only while someone watches, and catches up at once when the first
// one comes. watchedChanged() marks the first coming and the last going.
class Watchers final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const { return m_count; }
    bool any() const { return m_count > 0; }

    void add();
    // One remove too many changes nothing.
    void remove();

Q_SIGNALS:
    void watchedChanged(bool watched);

private:
    int m_count = 0;
};
