#pragma once

#include <QDateTime>

#include <optional>

class ScriptBridge;

// Hands the user over to the calendar application through the calendar
// scripts (CalendarScripts), carried out by `bridge`. Failures are logged
// under "CalendarActions" and reach no caller. A null bridge counts as a
// script that could not be made.
namespace CalendarActions {

// Shows the day of `date` (in the user's time zone).
void openInCalendar(ScriptBridge* bridge, const QDateTime& date);
// Starts a new event; with a date, that day is shown first.
void createNewEvent(ScriptBridge* bridge, const std::optional<QDateTime>& date);

// The error number of an event that the user's automation settings refuse.
inline constexpr qint64 automationDeniedError = -1743;

} // namespace CalendarActions
