#pragma once

#include <QObject>

// The machine's position service and the user's permission to use it.
class LocationProvider : public QObject {
    Q_OBJECT
public:
    // Whether this program may read the position. The values are stored and
    // compared as numbers: keep them in this order.
    enum class AuthorizationStatus {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        authorizedAlways = 3,
        authorizedWhenInUse = 4,
    };
    Q_ENUM(AuthorizationStatus)

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for permission to read the position while the program runs. Returns
    // at once; the outcome is announced by authorizationChanged().
    virtual void requestWhenInUseAuthorization() = 0;

Q_SIGNALS:
    // The status changed. Always delivered later on the GUI thread, never from
    // inside the call that caused it.
    void authorizationChanged();
};
