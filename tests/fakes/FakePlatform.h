/*
 * Two small fakes share this header. An input monitor whose start() always succeeds and is
 * counted, with clicks raised by click(). An activation object that keeps the policy, logs every
 * change and signals it, and records each window it activates.
 */
#pragma once

#include "fakes/FakeWorkspace.h"
#include "platform/AppActivation.h"
#include "platform/InputMonitor.h"

#include <QList>
#include <QUrl>
#include <QWidget>

// Clicks in other applications, raised by the test.
class FakeInputMonitor final : public InputMonitor {
    Q_OBJECT
public:
    using InputMonitor::InputMonitor;
    bool start() override {
        ++starts;
        return true;
    }
    void click() { Q_EMIT clickedElsewhere(); }
    int starts = 0;
};

// Records policy changes and activations.
class FakeAppActivation final : public AppActivation {
    Q_OBJECT
public:
    using AppActivation::AppActivation;
    Policy policy() const override { return m_policy; }
    void setPolicy(Policy policy) override {
        m_policy = policy;
        policies.append(policy);
        Q_EMIT policyChanged(policy);
    }
    void activate(QWidget* window) override {
        activated.append(window);
        // A null window is still recorded, but nothing is shown.
        if (window)
            window->show();
    }
    QList<Policy> policies;
    QList<QWidget*> activated;

private:
    Policy m_policy = Policy::regular;
};
