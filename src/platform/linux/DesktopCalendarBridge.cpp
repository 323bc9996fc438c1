#include "platform/linux/DesktopCalendarBridge.h"

#include "platform/CalendarScripts.h"
#include "support/Log.h"

#include <QProcess>
#include <QStandardPaths>

#include <ctime>

namespace {
const Log& log() {
    static const Log instance(QStringLiteral("DesktopCalendarBridge"));
    return instance;
}

// The day as the C library's locale writes dates ("%x"), which is the form
// GLib's date parser reads back in the same locale.
QString localeDate(const QDate& day) {
    std::tm time{};
    time.tm_year = day.year() - 1900;
    time.tm_mon = day.month() - 1;
    time.tm_mday = day.day();
    time.tm_hour = 12;
    time.tm_isdst = -1;
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, "%x", &time);
    if (length == 0)
        return day.toString(QStringLiteral("MM/dd/yyyy"));
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}
} // namespace

QList<DesktopCalendarBridge::Application> DesktopCalendarBridge::applications() {
    return {
        {QStringLiteral("gnome-calendar"),
         {},
         [](const QDate& day) {
             return QStringList{QStringLiteral("--date"), localeDate(day)};
         },
         std::nullopt},
        {QStringLiteral("evolution"),
         {QStringLiteral("--component=calendar")},
         [](const QDate& day) {
             return QStringList{QStringLiteral("calendar:///?startdate=") +
                                day.toString(QStringLiteral("yyyyMMdd"))};
         },
         std::nullopt},
        {QStringLiteral("korganizer"), {}, {}, std::nullopt},
    };
}

DesktopCalendarBridge::DesktopCalendarBridge(QObject* parent)
    : ScriptBridge(parent), m_launch([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }),
      m_find([](const QString& program) { return QStandardPaths::findExecutable(program); }) {}

void DesktopCalendarBridge::answerLater(const ResultHandler& done, const Result& result) {
    if (!done)
        return;
    QMetaObject::invokeMethod(
        this, [done, result] { done(result); }, Qt::QueuedConnection);
}

void DesktopCalendarBridge::run(const QString& source, ResultHandler done) {
    std::optional<QDate> day;
    const bool newEvent = source == CalendarScripts::createNewEvent();
    if (!newEvent) {
        const std::optional<QString> text = CalendarScripts::openInCalendarDate(source);
        day = text ? CalendarScripts::parseDate(*text) : std::nullopt;
        if (!day) {
            answerLater(done, Result::creationFailed());
            return;
        }
    }

    for (const Application& application : applications()) {
        const QString path = m_find(application.program);
        if (path.isEmpty())
            continue;
        QStringList arguments = application.open;
        if (newEvent && application.newEvent)
            arguments = *application.newEvent;
        else if (day && application.showDay)
            arguments = application.showDay(*day);
        if (!m_launch(path, arguments)) {
            log().error("Could not start %s", application.program);
            answerLater(
                done, Result::error(application.program + QStringLiteral(" could not be started."),
                                    launchFailedError));
            return;
        }
        answerLater(done, Result());
        return;
    }
    answerLater(done, Result::error(QStringLiteral("No calendar application is installed."),
                                    applicationNotFoundError));
}
