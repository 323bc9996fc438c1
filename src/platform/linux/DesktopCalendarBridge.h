#pragma once

#include "platform/CalendarApplication.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Hands the user over to the calendar application installed here: GNOME
// Calendar, Evolution or KOrganizer, in that order. Programs are started with
// argument lists (never through a shell, never by typing keys into them);
// calls over the session bus are asynchronous and start the application when
// it is not running.
//
//                   show a day                    new event
//   GNOME Calendar  --date DAY                    its command line over D-Bus
//                                                 with the date, then its
//                                                 window's "new-event" action
//
// GNOME Calendar reads a day only in the date form of its own locale, and a
// running GNOME Calendar is handed the day by whatever starts it: the day
// is written in the time locale of the running instance (from its
// environment), or in ours when none runs yet (the one started then has
// ours). A running instance whose locale is not installed here is handed
// the day in ours, and the request answers with that.
//   Evolution       calendar:///?startdate=DAY    (none: the day, or its calendar)
//   KOrganizer      goDate(DAY) over D-Bus        openEventEditor over D-Bus;
//                                                 with a day, only the day (its
//                                                 editor always starts today)
//
// Events of the desktop's calendar service are shown in GNOME Calendar or
// Evolution; any other day in the first application installed. With none
// installed a request fails with noApplicationText.
class DesktopCalendarBridge final : public CalendarApplication {
    Q_OBJECT
public:
    enum class Program { gnomeCalendar, evolution, korganizer };
    struct Application {
        Program program;
        QString executable;
        // Whether it shows the calendars of the desktop's calendar service.
        bool showsDesktopService;
    };

    // Starts a program with its arguments; false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // The full path of an installed program; empty when it is not installed.
    using Finder = std::function<QString(const QString& program)>;

    static inline const QString noApplicationText =
        QStringLiteral("No calendar application is installed.");

    static inline const QString gnomeCalendarService = QStringLiteral("org.gnome.Calendar");
    static inline const QString gnomeCalendarPath = QStringLiteral("/org/gnome/Calendar");
    static inline const QString gnomeCalendarWindows = QStringLiteral("/org/gnome/Calendar/window");
    static inline const QString korganizerService = QStringLiteral("org.kde.korganizer");
    static inline const QString korganizerPath = QStringLiteral("/Calendar");
    static inline const QString korganizerInterface = QStringLiteral("org.kde.Korganizer.Calendar");
    // A call may have to wait for the application to start.
    static constexpr int startTimeoutMs = 60'000;
    // Windows beyond this many in GNOME Calendar's answer are not looked at.
    static constexpr int maximumWindows = 64;

    // In the order they are tried.
    static QList<Application> applications();
    // The day as GNOME Calendar's --date reads it: in the date form ("%x")
    // of the time locale `locale` ("de_DE.UTF-8"), or of the C library's
    // current one when empty. None when that locale is not installed.
    static std::optional<QString> localeDate(const QDate& day, const QByteArray& locale = {});
    // The time locale a process's environment (NUL-separated, as
    // /proc/PID/environ) gives it: LC_ALL, else LC_TIME, else LANG, else "C".
    static QByteArray timeLocaleOf(const QByteArray& environment);

    // The environment of a running process, as /proc/PID/environ holds it;
    // empty when it cannot be read.
    using EnvironmentReader = std::function<QByteArray(quint32 pid)>;

    explicit DesktopCalendarBridge(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);

    void setLauncher(Launcher launcher) { m_launch = std::move(launcher); }
    void setFinder(Finder finder) { m_find = std::move(finder); }
    void setEnvironmentReader(EnvironmentReader reader) { m_environment = std::move(reader); }

    bool isInstalled() const override;
    void showDay(const QDate& day, Keeper keeper, Done done) override;
    void createEvent(const std::optional<QDate>& day, Done done) override;

private:
    struct Found {
        Application application;
        QString path;
    };
    using Next = std::function<void(const QDBusMessage& reply)>;

    std::optional<Found> find(bool desktopService) const;
    void launch(const Found& found, const QStringList& arguments, const Done& done);
    // Sends `message`; `next` gets the reply unless it is an error (then
    // done gets that) or a newer request came first (then nothing happens).
    void call(const QDBusMessage& message, quint64 request, const Done& done, Next next);
    void newGnomeCalendarEvent(const std::optional<QDate>& day, quint64 request, const Done& done);
    void sendGnomeCalendarCommandLine(const QString& day, quint64 request, const Done& done);
    // The day as the running GNOME Calendar (or one started now) reads it,
    // then `next` with it and, when it had to be written in our locale
    // instead of that instance's, the reason.
    void gnomeCalendarDay(
        const QDate& day,
        std::function<void(const QString& day, const std::optional<QString>& problem)> next);
    void answerLater(const Done& done, const std::optional<QString>& error);

    QDBusConnection m_bus;
    Launcher m_launch;
    Finder m_find;
    EnvironmentReader m_environment;
    quint64 m_requests = 0;
};
