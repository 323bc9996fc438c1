#pragma once

#include <QObject>

// One-shot actions on the user's session: lock the screen, turn the display
// off, open the desktop's power settings. Each returns at once; false when
// the action could not even be started (nothing to ask, no such tool).
// Failures that come later are logged by the layer and reach no caller.
class SystemActions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool lockScreen() = 0;
    virtual bool sleepDisplay() = 0;
    virtual bool openPowerSettings() = 0;
};
