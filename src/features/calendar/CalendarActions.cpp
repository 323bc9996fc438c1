#include "features/calendar/CalendarActions.h"

#include "platform/CalendarScripts.h"
#include "platform/ScriptBridge.h"
#include "support/Log.h"

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("CalendarActions"));
    return instance;
}

void runAppleScript(ScriptBridge* bridge, const QString& source, const QString& action) {
    if (!bridge) {
        log().error("[%s] failed to compile AppleScript", action);
        return;
    }
    bridge->run(source, [action](const ScriptBridge::Result& result) {
        switch (result.status) {
        case ScriptBridge::Result::Status::completed:
            return;
        case ScriptBridge::Result::Status::notCreated:
            log().error("[%s] failed to compile AppleScript", action);
            return;
        case ScriptBridge::Result::Status::failed:
            break;
        }
        const qint64 number = result.errorNumber.value_or(0);
        const QString message = result.errorMessage.value_or(QStringLiteral("(no message)"));
        if (number == CalendarActions::automationDeniedError) {
            log().error("[%s] denied by Automation policy. Grant access in System Settings → "
                        "Privacy & Security → Automation. (%s)",
                        action, message);
        } else {
            log().error("[%s] AppleScript error %ld: %s", action, number, message);
        }
    });
}

} // namespace

namespace CalendarActions {

void openInCalendar(ScriptBridge* bridge, const QDateTime& date) {
    runAppleScript(
        bridge,
        CalendarScripts::openInCalendar(CalendarScripts::formatDate(date.toLocalTime().date())),
        QStringLiteral("openInCalendar"));
}

void createNewEvent(ScriptBridge* bridge, const std::optional<QDateTime>& date) {
    const QString action = QStringLiteral("createNewEvent");
    if (date && date->isValid()) {
        runAppleScript(bridge,
                       CalendarScripts::openInCalendar(
                           CalendarScripts::formatDate(date->toLocalTime().date())),
                       action);
    }
    runAppleScript(bridge, CalendarScripts::createNewEvent(), action);
}

} // namespace CalendarActions
