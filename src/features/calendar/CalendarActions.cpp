#include "features/calendar/CalendarActions.h"

#include "platform/CalendarScripts.h"
#include "platform/ScriptBridge.h"
#include "support/Log.h"

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("CalendarActions"));
    return instance;
}

void runCalendarScript(ScriptBridge* bridge, const QString& source, const QString& action) {
    if (!bridge) {
        log().error("[%s] failed to make the calendar request", action);
        return;
    }
    bridge->run(source, [action](const ScriptBridge::Result& result) {
        switch (result.status) {
        case ScriptBridge::Result::Status::completed:
            return;
        case ScriptBridge::Result::Status::notCreated:
            log().error("[%s] failed to make the calendar request", action);
            return;
        case ScriptBridge::Result::Status::failed:
            break;
        }
        const qint64 number = result.errorNumber.value_or(0);
        const QString message = result.errorMessage.value_or(QStringLiteral("(no message)"));
        if (number == CalendarActions::automationDeniedError) {
            log().error("[%s] not allowed to hand over to the calendar application. (%s)", action,
                        message);
        } else {
            log().error("[%s] calendar application error %ld: %s", action, number, message);
        }
    });
}

} // namespace

namespace CalendarActions {

void openInCalendar(ScriptBridge* bridge, const QDateTime& date) {
    runCalendarScript(
        bridge,
        CalendarScripts::openInCalendar(CalendarScripts::formatDate(date.toLocalTime().date())),
        QStringLiteral("openInCalendar"));
}

void createNewEvent(ScriptBridge* bridge, const std::optional<QDateTime>& date) {
    const QString action = QStringLiteral("createNewEvent");
    if (date && date->isValid()) {
        runCalendarScript(bridge,
                          CalendarScripts::openInCalendar(
                              CalendarScripts::formatDate(date->toLocalTime().date())),
                          action);
    }
    runCalendarScript(bridge, CalendarScripts::createNewEvent(), action);
}

} // namespace CalendarActions
