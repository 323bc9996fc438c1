/*
 * Every action appends its name to asked in call order and reports success, so a test can check
 * which actions ran, and in what order.
 */
#pragma once

#include "platform/SystemActions.h"

#include <QStringList>

// Records the actions asked for, by name: "lock", "sleepDisplay", "powerSettings".
class FakeSystemActions final : public SystemActions {
    Q_OBJECT
public:
    using SystemActions::SystemActions;

    bool lockScreen() override { return record(QStringLiteral("lock")); }
    bool sleepDisplay() override { return record(QStringLiteral("sleepDisplay")); }
    bool openPowerSettings() override { return record(QStringLiteral("powerSettings")); }

    QStringList asked;

private:
    // Always returns true, so callers see every action as done.
    bool record(const QString& action) {
        asked.append(action);
        return true;
    }
};
