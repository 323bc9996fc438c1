#pragma once

#include "platform/AppActivation.h"

// On Linux a regular application's windows show in the task bar; as an
// accessory the program's ordinary windows are kept out of it.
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
