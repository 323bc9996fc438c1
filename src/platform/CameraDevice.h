#pragma once

#include <QObject>

#include <functional>

// The machine's camera and the permission to use it.
class CameraDevice : public QObject {
    Q_OBJECT
public:
    // Whether this program may use the camera. The values are stored and
    // compared as numbers: keep them in this order.
    enum class AuthorizationStatus {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        authorized = 3,
    };
    Q_ENUM(AuthorizationStatus)

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for access to the camera. Returns at once; done runs later on the
    // GUI thread with whether access is granted. done is dropped when the
    // device object is destroyed first.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;
};
