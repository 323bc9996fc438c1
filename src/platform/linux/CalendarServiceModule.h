#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the program and the module "tarvelo-calendar-service" share. The
// module reaches the desktop's calendar service (evolution-data-server)
// through its client library, which pulls in GLib and much else: kept in a
// module, none of that is loaded at startup, and it is loaded at all only
// where the service is there (CalendarServiceStore decides).
//
// The module hands over what the service keeps as iCalendar text; the
// program reads it with the same reader as its own files.
namespace CalendarServiceModule {

// Raised whenever what crosses between the two changes.
inline constexpr int interfaceVersion = 5;
// The module's file, without the suffix QLibrary adds.
inline constexpr char fileName[] = "tarvelo-calendar-service";
// `OpenFunction`, exported by the module with C linkage.
inline constexpr char entryPoint[] = "tarvelo_calendar_service_open";
// The service's calendar registry on the session bus.
inline constexpr char registryService[] = "org.gnome.evolution.dataserver.Sources5";
// The part of the service that opens calendars (it may stop and be started
// again while the registry stays).
inline constexpr char calendarFactoryService[] = "org.gnome.evolution.dataserver.Calendar8";

// How long the service's registry may take to come up (it may have to be
// started first) unless the opener says otherwise; past that the service
// counts as not there.
inline constexpr int registryDeadlineMs = 20000;

// A calendar is opened without waiting for its backend to reach its server
// (an offline web calendar answers from the copy the service keeps), but a
// large one, or a service that is slow at login, may still take minutes to
// open. An answer waits this long for the calendars still opening; one that
// has not answered by then is left out of that answer, and later answers do
// not wait for it; once it answers, a change is reported. Its opening is
// waited for, never cut off and started again.
inline constexpr int answerDeadlineMs = 5000;

// A calendar the service cannot open (one just added may not have reached
// the part of the service that opens calendars, a backend may fail for a
// while) is tried again as long as the service is there: a second after the
// failure, then twice as long after each next one, at most this long. The
// service itself, gone from the bus, is started again on the same terms.
inline constexpr int firstRetryMs = 1000;
inline constexpr int longestRetryMs = 60000;

// How much one calendar may hand over in one answer; the rest is left out.
inline constexpr int maximumEventsPerCalendar = 5000;
inline constexpr qint64 maximumTextPerCalendar = 16 * 1024 * 1024;

// One enabled and selected calendar of an answer.
struct Calendar {
    QString id;
    QString title;
    // As the calendar states it ("#rrggbb"); empty when it has none.
    QString color;
    // One VCALENDAR per event: its component (a repeating one with all its
    // changed occurrences) and the VTIMEZONEs it names.
    QList<QByteArray> events;
    // Events were left out to stay within the limits above.
    bool truncated = false;
};

// Each runs on the thread that opened the connection, from its event loop,
// never inside a call to the connection, and never after it is deleted.
struct Hooks {
    // The service's registry is up: answers and changes follow. Comes once,
    // before any answer, and never after failed.
    std::function<void()> ready;
    // The answer to fetch(request, ...): the calendars, sorted by title, and
    // the ids of the calendars the service keeps but does not show (switched
    // off or not selected). A calendar of neither list (still opening, not
    // open again yet after the service went) is not handed over: whoever
    // can read it otherwise goes on doing so. While the service's registry
    // answers, `notHandedOver` holds the ids of those calendars, the only
    // ones the registry lists that are not handed over: a calendar it does
    // not list (deleted) is not to be read at all. Without the registry (not
    // reached yet, or gone) it is not set.
    std::function<void(quint64 request, const QList<Calendar>& calendars,
                       const QStringList& hidden,
                       const std::optional<QStringList>& notHandedOver)>
        fetched;
    // Something in the calendars changed: a calendar was added, removed,
    // enabled, disabled, renamed or recoloured, or its events changed.
    std::function<void()> changed;
    // The service cannot be used (its registry cannot be reached, or did
    // not come up in time); no answer comes after this.
    std::function<void(const QString& reason)> failed;
    // A calendar cannot be read, is slow to open or answered late, or the
    // service went or cannot be started again: said once for each calendar
    // (or outage) and kind, naming the calendar and the reason.
    std::function<void(const QString& message)> problem;
    // The service is back after it went.
    std::function<void(const QString& message)> notice;
};

// How long the module waits and how often it tries again.
struct Timing {
    int registryDeadlineMs = CalendarServiceModule::registryDeadlineMs;
    int answerDeadlineMs = CalendarServiceModule::answerDeadlineMs;
    int firstRetryMs = CalendarServiceModule::firstRetryMs;
    int longestRetryMs = CalendarServiceModule::longestRetryMs;
};

class Connection {
public:
    // Lets go of the service's calendars and views. Returns at once (a
    // service that does not answer keeps nobody waiting): what is left ends
    // on the module's own thread, and no hook runs after this.
    virtual ~Connection() = default;
    // Asks for the events that overlap [start, end). Only the newest
    // request is answered; an older one still being gathered is dropped.
    virtual void fetch(quint64 request, const QDateTime& start, const QDateTime& end) = 0;
};

// Opens a connection; nullptr when `version` is not the module's or a time
// of `timing` is not positive.
using OpenFunction = Connection* (*)(int version, const Hooks* hooks, const Timing* timing);

} // namespace CalendarServiceModule
