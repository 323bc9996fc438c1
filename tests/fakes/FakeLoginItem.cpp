/*
 * Both calls go through perform(), which logs the call and then either fails with the set reason
 * or stores the new registration state.
 */
#include "fakes/FakeLoginItem.h"

bool FakeLoginItem::registerItem(QString* error) {
    return perform(QStringLiteral("register"), true, error);
}

bool FakeLoginItem::unregisterItem(QString* error) {
    return perform(QStringLiteral("unregister"), false, error);
}

bool FakeLoginItem::perform(const QString& call, bool registered, QString* error) {
    m_calls.append(call);
    // An empty reason means no failure.
    if (!m_failure.isEmpty()) {
        if (error)
            *error = m_failure;
        return false;
    }
    m_registered = registered;
    return true;
}
