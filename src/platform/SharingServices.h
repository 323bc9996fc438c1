#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// The ways this machine can send files somewhere else (mail, Bluetooth, a
// paired phone). The share picker lists the targets present now.
class SharingServices : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString id;
        QString title;

        bool operator==(const Target&) const = default;
    };

    using QObject::QObject;

    // The targets present now, in a fixed order; empty when there are none.
    virtual QList<Target> targets() const = 0;
    // Looks again for the targets that come and go (paired devices), without
    // waiting; targetsChanged() follows when the list changed.
    virtual void refresh() = 0;
    // Hands the local files of `files` to the target; false when the target is
    // not present, no file is local, or the target could not be started.
    virtual bool share(const QString& targetID, const QList<QUrl>& files) = 0;

Q_SIGNALS:
    void targetsChanged();
};
