/*
 * Stores the activation policy and announces changes to it, and brings a given window forward; a
 * null window is ignored.
 */
#include "platform/linux/QtAppActivation.h"

#include <QWidget>

void QtAppActivation::setPolicy(Policy policy) {
    if (m_policy == policy)
        return;
    m_policy = policy;
    Q_EMIT policyChanged(policy);
}

void QtAppActivation::activate(QWidget* window) {
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}
