/*
 * Passes calendar requests to a CalendarApplication, turning date-times into days in the user's
 * time zone. Each request gets a completion callback that logs any error under the action's name.
 * A null application is logged as none installed, and nothing is called. addMenuEntry sets an
 * entry's enabled state from the application at the moment it is added.
 */
#include "features/calendar/CalendarActions.h"

#include "platform/CalendarApplication.h"
#include "support/Log.h"

#include <QAction>
#include <QMenu>

namespace {

const Log& log() {
    // Created on first use and shared by every action in this file.
    static const Log instance(QStringLiteral("CalendarActions"));
    return instance;
}

CalendarApplication::Done logFailure(const QString& action) {
    // Captures the action name by value, since the callback may run after the caller has returned.
    // A nullopt error means success and logs nothing.
    return [action](const std::optional<QString>& error) {
        if (error)
            log().error("[%s] %s", action, *error);
    };
}

const QString kNoApplication = QStringLiteral("No calendar application is installed.");

} // namespace

namespace CalendarActions {

bool isAvailable(const CalendarApplication* application) {
    return application && application->isInstalled();
}

void openInCalendar(CalendarApplication* application, const CalendarEventModel& event) {
    const QString action = QStringLiteral("openInCalendar");
    if (!application) {
        log().error("[%s] %s", action, kNoApplication);
        return;
    }
    // Converting to local time before taking the date keeps the user's day, e.g. an event at 23:30
    // UTC falls on the next day in a UTC+2 zone.
    application->showDay(event.startDate.toLocalTime().date(), event.calendarKeeper,
                         logFailure(action));
}

void createNewEvent(CalendarApplication* application, const std::optional<QDateTime>& date) {
    const QString action = QStringLiteral("createNewEvent");
    if (!application) {
        log().error("[%s] %s", action, kNoApplication);
        return;
    }
    std::optional<QDate> day;
    // A missing or invalid date leaves day empty, so no day is passed on.
    if (date && date->isValid())
        day = date->toLocalTime().date();
    application->createEvent(day, logFailure(action));
}

QAction* addMenuEntry(QMenu* menu, const QString& text, const CalendarApplication* application,
                      std::function<void()> run) {
    // QMenu shows no tooltips by default, so this is needed for the disabled entry's reason to
    // appear.
    menu->setToolTipsVisible(true);
    // The menu is the context object, so the entry's functor is tied to the menu's lifetime.
    QAction* entry = menu->addAction(text, menu, std::move(run));
    // Availability is checked only here, when the entry is added; nothing in this file updates the
    // entry later.
    if (!isAvailable(application)) {
        entry->setEnabled(false);
        entry->setToolTip(noApplicationToolTip);
    }
    return entry;
}

} // namespace CalendarActions
