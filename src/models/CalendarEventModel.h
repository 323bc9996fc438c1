#pragma once

#include "models/CalendarStoreEvent.h"

#include <QColor>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// One calendar event as the calendar views show it.
struct CalendarEventModel {
    // The store's identifier; a fresh upper-case UUID when the event has none.
    QString id;
    // "Untitled" when the event has no title; an empty title stays empty.
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    // The calendar's colour; defaultCalendarColor() without one.
    QColor calendarColor;
    // "" when the event belongs to no calendar.
    QString calendarTitle;
    std::optional<QString> location;
    bool isAllDay = false;
    // Carried along; no view shows it.
    std::optional<QUrl> url;
    // Who keeps the event's calendar: the application it is opened in.
    CalendarStoreCalendar::Keeper calendarKeeper = CalendarStoreCalendar::Keeper::files;

    static CalendarEventModel fromStoreEvent(const CalendarStoreEvent& event);
    // The standard blue, as it looks on the dark notch.
    static QColor defaultCalendarColor() { return QColor(10, 132, 255); }

    bool operator==(const CalendarEventModel&) const = default;
};

Q_DECLARE_METATYPE(CalendarEventModel)
