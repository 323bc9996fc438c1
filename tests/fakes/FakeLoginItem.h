#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

// A LoginItem that records its calls ("register", "unregister") and fails them
// while the test says so.
class FakeLoginItem final : public LoginItem {
public:
    void setRegistered(bool registered) { m_registered = registered; }
    // While set, every call fails with this reason and changes nothing.
    void setFailure(const QString& reason) { m_failure = reason; }
    const QStringList& calls() const { return m_calls; }

    bool isRegistered() const override { return m_registered; }
    bool registerItem(QString* error = nullptr) override;
    bool unregisterItem(QString* error = nullptr) override;

private:
    bool perform(const QString& call, bool registered, QString* error);

    bool m_registered = false;
    QString m_failure;
    QStringList m_calls;
};
