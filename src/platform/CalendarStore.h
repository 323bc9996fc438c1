#pragma once

#include <QObject>

#include <functional>

// The user's calendars and the permission to read them.
class CalendarStore : public QObject {
    Q_OBJECT
public:
    // Access to the events. The values are stored and compared as numbers:
    // keep them in this order.
    enum class AuthorizationStatus {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        fullAccess = 3,
        writeOnly = 4,
    };
    Q_ENUM(AuthorizationStatus)

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for full access to the events. Returns at once; done runs later on
    // the GUI thread, once the answer is known (read it from
    // authorizationStatus()). done is dropped when the store is destroyed first.
    virtual void requestFullAccess(std::function<void()> done) = 0;
};
