#pragma once

#include "models/CalendarStoreEvent.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The user's calendars, the permission to read them, and their events.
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

    using Calendar = CalendarStoreCalendar;
    using Event = CalendarStoreEvent;
    using EventsHandler = std::function<void(const QList<Event>& events)>;

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for full access to the events. Returns at once; done runs later on
    // the GUI thread, once the answer is known (read it from
    // authorizationStatus()). done is dropped when the store is destroyed first.
    virtual void requestFullAccess(std::function<void()> done) = 0;

    // The events of all calendars that overlap [start, end), in the store's
    // order. Returns at once; done runs later on the GUI thread, never inside
    // this call, and is dropped when the store is destroyed first. Without
    // access, or when nothing can be read, the answer is an empty list.
    virtual void fetchEvents(const QDateTime& start, const QDateTime& end, EventsHandler done) = 0;

protected:
    // For disconnectNotify(): runs `lastGone` once nothing is connected to
    // changed() any more. Qt may call disconnectNotify() with its connection
    // lock held, where asking who still listens would deadlock: this looks
    // once the disconnection is over.
    void whenChangedUnobserved(const QMetaMethod& signal, std::function<void()> lastGone) {
        const QMetaMethod changedSignal = QMetaMethod::fromSignal(&CalendarStore::changed);
        if (signal.isValid() && signal != changedSignal)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, changedSignal, lastGone = std::move(lastGone)] {
                if (!isSignalConnected(changedSignal))
                    lastGone();
            },
            Qt::QueuedConnection);
    }

Q_SIGNALS:
    // Something in the calendars changed: events, calendars, their titles or
    // colours. Posted only while something is connected to it.
    void changed();
    // The access status may no longer be what authorizationStatus() said:
    // read it again. A store may only learn its status after some work of
    // its own (trying what it reads the calendars with), which it begins
    // once something is connected to this signal; whoever shows the status
    // connects, so that what it shows follows what the store learns.
    void authorizationStatusChanged();
};
