#pragma once

#include "platform/SharingServices.h"

#include <QList>
#include <QUrl>

// Offers the targets the test gives it and records every share and refresh.
class FakeSharingServices final : public SharingServices {
    Q_OBJECT
public:
    using SharingServices::SharingServices;

    QList<Target> targets() const override { return available; }
    void refresh() override { ++refreshes; }
    bool share(const QString& targetID, const QList<QUrl>& files) override {
        shares.append({targetID, files});
        return true;
    }

    // Replaces the offered targets as a finished lookup would.
    void setTargets(const QList<Target>& targets) {
        available = targets;
        Q_EMIT targetsChanged();
    }

    struct Share {
        QString targetID;
        QList<QUrl> files;
    };
    QList<Target> available;
    QList<Share> shares;
    int refreshes = 0;
};
