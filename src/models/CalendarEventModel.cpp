/*
 * Converts a store event into the form the calendar views show, filling a default wherever the
 * store leaves a member out.
 */
#include "models/CalendarEventModel.h"

#include <QUuid>

CalendarEventModel CalendarEventModel::fromStoreEvent(const CalendarStoreEvent& event) {
    CalendarEventModel model;
    // Each call makes a new UUID, so converting the same identifier-less event twice gives two
    // different ids and two models that compare unequal.
    model.id = event.identifier ? *event.identifier
                                : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    model.title = event.title.value_or(QStringLiteral("Untitled"));
    model.startDate = event.startDate;
    model.endDate = event.endDate;
    // An invalid colour is treated like a missing one and gets the default.
    const bool hasColor =
        event.calendar && event.calendar->color && event.calendar->color->isValid();
    model.calendarColor = hasColor ? *event.calendar->color : defaultCalendarColor();
    model.calendarTitle = event.calendar ? event.calendar->title : QString();
    model.location = event.location;
    model.isAllDay = event.isAllDay;
    model.url = event.url;
    if (event.calendar)
        model.calendarKeeper = event.calendar->keeper;
    return model;
}
