#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// The calendar an event belongs to.
struct CalendarStoreCalendar {
    // Where the calendar is kept: in files of a folder (vdir, khal,
    // vdirsyncer, local .ics), or by the desktop's calendar service
    // (evolution-data-server, whose calendars GNOME Calendar and Evolution
    // show).
    enum class Keeper { files, desktopService };

    QString title;
    // None when the calendar has no colour of its own.
    std::optional<QColor> color;
    Keeper keeper = Keeper::files;

    bool operator==(const CalendarStoreCalendar&) const = default;
};

// One event as the store has it; each occurrence of a repeating event is
// an event of its own.
struct CalendarStoreEvent {
    // Unique among the events of one answer; none when the event has no
    // identifier.
    std::optional<QString> identifier;
    // None when the event has no title; an empty title stays empty.
    std::optional<QString> title;
    QDateTime startDate;
    QDateTime endDate;
    bool isAllDay = false;
    std::optional<QString> location;
    std::optional<QUrl> url;
    std::optional<CalendarStoreCalendar> calendar;

    bool operator==(const CalendarStoreEvent&) const = default;
};
