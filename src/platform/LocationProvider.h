#pragma once

#include <QObject>
#include <QString>

// The machine's position service and the user's permission to use it.
class LocationProvider : public QObject {
    Q_OBJECT
public:
    // Whether this program may read the position. The values are stored and
    // compared as numbers: keep them in this order. "restricted" is nothing
    // the user could grant: no position service, or none that answers.
    // "denied" is the user's (or the service's agent's) refusal.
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

    // Starts reporting positions through locationUpdated() until
    // stopUpdatingLocation(); starting again while started changes nothing.
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    // Asks for one position, answered by locationUpdated() or locationFailed().
    virtual void requestLocation() = 0;

Q_SIGNALS:
    // The status changed. Always delivered later on the GUI thread, never from
    // inside the call that caused it.
    void authorizationChanged();
    // A position fix, in degrees; delivered like authorizationChanged().
    void locationUpdated(double latitude, double longitude);
    // The service could not give a position; delivered like authorizationChanged().
    void locationFailed(const QString& description);
};
