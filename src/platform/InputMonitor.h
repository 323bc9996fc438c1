#pragma once

#include <QObject>

// Reports left-button presses that land outside every window of this program
// ("clicks in other applications").
class InputMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts watching; false when the platform cannot report such clicks.
    virtual bool start() = 0;

Q_SIGNALS:
    void clickedElsewhere();
};
