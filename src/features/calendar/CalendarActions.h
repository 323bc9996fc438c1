#pragma once

#include "models/CalendarEventModel.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class CalendarApplication;
class QAction;
class QMenu;

// Hands the user over to the calendar application. Each failure is logged
// once under "CalendarActions" and reaches no caller. A null application
// counts as none installed.
namespace CalendarActions {

// What a menu entry says while no calendar application is installed.
inline const QString noApplicationToolTip = QStringLiteral("No calendar application is installed");

// Whether there is a calendar application to hand over to.
bool isAvailable(const CalendarApplication* application);

// Shows the day of the event's start (in the user's time zone) in the
// application that holds its calendar.
void openInCalendar(CalendarApplication* application, const CalendarEventModel& event);
// Starts a new event, on the day of `date` when there is one.
void createNewEvent(CalendarApplication* application, const std::optional<QDateTime>& date);

// Adds a menu entry that runs `run`. Without a calendar application the entry
// is disabled and its tooltip says why; the menu shows tooltips.
QAction* addMenuEntry(QMenu* menu, const QString& text, const CalendarApplication* application,
                      std::function<void()> run);

} // namespace CalendarActions
