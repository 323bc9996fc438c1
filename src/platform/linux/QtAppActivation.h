#pragma once

#include "platform/AppActivation.h"

// The program's ordinary windows (onboarding, settings, the start-up alert)
// exist only while it is a regular application and show in the task bar like
// any window; as an accessory only the notch panel, which the window manager
// does not list, and the tray icon remain.
class QtAppActivation final : public AppActivation {
    Q_OBJECT
public:
    using AppActivation::AppActivation;

    Policy policy() const override { return m_policy; }
    void setPolicy(Policy policy) override;
    void activate(QWidget* window) override;

private:
    Policy m_policy = Policy::regular;
};
