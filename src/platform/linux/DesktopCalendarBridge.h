#pragma once

#include "platform/ScriptBridge.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Carries out the calendar scripts (CalendarScripts) with the calendar
// application installed here, started with an argument list (never through a
// shell, never by typing keys into it):
//
//   "view calendar at date"   the application, showing that day where it can
//                             be told a day
//   new event                 its new-event entry where it has one, else the
//                             application itself
//
// The first installed application of applications() is used. With none
// installed a script fails with applicationNotFoundError; an application that
// cannot be started fails with launchFailedError. Any other script cannot be
// made. Every answer comes later, on the GUI thread.
class DesktopCalendarBridge final : public ScriptBridge {
    Q_OBJECT
public:
    struct Application {
        QString program;
        // The arguments that open it as it is.
        QStringList open;
        // The arguments that open it at a day; empty when it cannot be told one.
        std::function<QStringList(const QDate&)> showDay;
        // The arguments of its new-event entry, when it has one.
        std::optional<QStringList> newEvent;
    };

    // Starts a program with its arguments; false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // The full path of an installed program; empty when it is not installed.
    using Finder = std::function<QString(const QString& program)>;

    // The errors of the system this speaks for: application not found, launch failed.
    static constexpr qint64 applicationNotFoundError = -10814;
    static constexpr qint64 launchFailedError = -10810;

    // GNOME Calendar (its --date in the date form of the C library's
    // locale), Evolution's calendar, KOrganizer, in that order.
    static QList<Application> applications();

    explicit DesktopCalendarBridge(QObject* parent = nullptr);

    void setLauncher(Launcher launcher) { m_launch = std::move(launcher); }
    void setFinder(Finder finder) { m_find = std::move(finder); }

    // Calendar applications are not followed.
    bool isApplicationRunning(const QString&) const override { return false; }
    void run(const QString& source, ResultHandler done) override;

private:
    void answerLater(const ResultHandler& done, const Result& result);

    Launcher m_launch;
    Finder m_find;
};
