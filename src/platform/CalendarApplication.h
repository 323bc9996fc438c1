#pragma once

#include "models/CalendarStoreEvent.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The calendar applications installed here, to hand the user over to: show
// a day, or start a new event. Each request answers once, later, on the GUI
// thread (never inside the call): with no error, or with what went wrong in
// words fit for the log. A request that a newer one overtakes before it is
// carried out ends without an answer.
class CalendarApplication : public QObject {
    Q_OBJECT
public:
    using Keeper = CalendarStoreCalendar::Keeper;
    using Done = std::function<void(const std::optional<QString>& error)>;

    using QObject::QObject;

    // Whether any calendar application is installed; asked afresh each time.
    virtual bool isInstalled() const = 0;

    // Shows `day` in the application that shows the calendars of `keeper`,
    // else in the first one installed.
    virtual void showDay(const QDate& day, Keeper keeper, Done done) = 0;

    // Starts a new event on `day` where the application can be told a day
    // for one; where it cannot, it is shown at that day. Without a day, a new
    // event where the application puts it, or the application as it is.
    virtual void createEvent(const std::optional<QDate>& day, Done done) = 0;
};
