/*
 * Opens the desktop's calendar program on a day or on a new event. find() takes the first
 * installed program in applications()' order, or, when the desktop calendar service keeps the
 * events, the first installed that shows that service's calendars. Evolution is started as a
 * process with arguments and KOrganizer is called over D-Bus; GNOME Calendar is first given the
 * day as text in its running instance's time locale, read from that process's environment, then
 * started with --date, or sent a GApplication command line followed by a new-event action on its
 * newest window. Each request raises m_requests, and call() drops replies for older ones; answers
 * reach `done` from the event loop, through call()'s replies or answerLater().
 */
#include "platform/linux/DesktopCalendarBridge.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <QFile>

#include <clocale>
#include <ctime>

namespace {

// Where GLib's own remote instances take the command line's output; nothing
// is printed for the options sent here.
const QString kCommandLinePath = QStringLiteral("/org/gtk/Application/CommandLine");
// More of a process's environment than any holds.
constexpr qint64 kEnvironmentLimit = 256 * 1024;

// The name put into call()'s error text; KOrganizer is what falls through the switch.
QString applicationName(DesktopCalendarBridge::Program program) {
    switch (program) {
    case DesktopCalendarBridge::Program::gnomeCalendar:
        return QStringLiteral("GNOME Calendar");
    case DesktopCalendarBridge::Program::evolution:
        return QStringLiteral("Evolution");
    case DesktopCalendarBridge::Program::korganizer:
        break;
    }
    return QStringLiteral("KOrganizer");
}

// Without a day Evolution opens on its calendar component; with one it gets a calendar URI whose
// startdate is the year, month and day as eight digits.
QStringList evolutionArguments(const std::optional<QDate>& day) {
    if (!day)
        return {QStringLiteral("--component=calendar")};
    return {QStringLiteral("calendar:///?startdate=") + day->toString(QStringLiteral("yyyyMMdd"))};
}

// The window of GNOME Calendar's answer with the highest number: the newest.
std::optional<QString> newestWindow(const QString& introspection) {
    // The root node is depth 1 and its child nodes at depth 2 are the windows, named by number;
    // other names are ignored, and at most maximumWindows children are looked at. Children "1",
    // "3", "2" give gnomeCalendarWindows + "/3".
    QXmlStreamReader xml(introspection);
    std::optional<qulonglong> newest;
    int depth = 0;
    int seen = 0;
    while (!xml.atEnd() && seen < DesktopCalendarBridge::maximumWindows) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth != 2 || xml.name() != QLatin1String("node"))
            continue;
        ++seen;
        bool number = false;
        const qulonglong id = xml.attributes().value(QLatin1String("name")).toULongLong(&number);
        if (number && (!newest || id > *newest))
            newest = id;
    }
    if (!newest)
        return std::nullopt;
    return DesktopCalendarBridge::gnomeCalendarWindows + QLatin1Char('/') +
           QString::number(*newest);
}

} // namespace

QList<DesktopCalendarBridge::Application> DesktopCalendarBridge::applications() {
    // The order is the preference: find() returns the first installed; the third field says
    // whether the program shows the desktop service's calendars.
    return {
        {Program::gnomeCalendar, QStringLiteral("gnome-calendar"), true},
        {Program::evolution, QStringLiteral("evolution"), true},
        {Program::korganizer, QStringLiteral("korganizer"), false},
    };
}

// Formats the day as strftime's %x, in `locale` or, when it is empty, in this process's current
// locale. nullopt only when the named locale cannot be made; strftime writing nothing falls back
// to MM/dd/yyyy.
std::optional<QString> DesktopCalendarBridge::localeDate(const QDate& day,
                                                         const QByteArray& locale) {
    std::tm time{};
    time.tm_year = day.year() - 1900;
    time.tm_mon = day.month() - 1;
    time.tm_mday = day.day();
    time.tm_hour = 12;
    time.tm_isdst = -1;
    char buffer[64];
    size_t length = 0;
    if (locale.isEmpty()) {
        length = std::strftime(buffer, sizeof buffer, "%x", &time);
    } else {
        // The locale object is freed right after use, on the only path that makes one.
        const locale_t named = newlocale(LC_TIME_MASK, locale.constData(), locale_t(nullptr));
        if (!named)
            return std::nullopt;
        length = strftime_l(buffer, sizeof buffer, "%x", &time, named);
        freelocale(named);
    }
    if (length == 0)
        return day.toString(QStringLiteral("MM/dd/yyyy"));
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

// Reads a NUL-separated environment block, as /proc/<pid>/environ holds. LC_ALL beats LC_TIME
// beats LANG, empty values are passed over, a later duplicate of a name replaces an earlier one,
// and none at all gives "C". Example: "LANG=de_DE.UTF-8", "LC_TIME=en_GB.UTF-8" give
// "en_GB.UTF-8".
QByteArray DesktopCalendarBridge::timeLocaleOf(const QByteArray& environment) {
    QByteArray byName[3];
    const QByteArray names[3] = {"LC_ALL=", "LC_TIME=", "LANG="};
    for (const QByteArray& entry : environment.split('\0')) {
        for (int i = 0; i < 3; ++i) {
            if (entry.startsWith(names[i]))
                byName[i] = entry.mid(names[i].size());
        }
    }
    for (const QByteArray& value : byName) {
        if (!value.isEmpty())
            return value;
    }
    return QByteArrayLiteral("C");
}

// The three function members start a detached process, find an executable on the PATH, and read a
// process's environment from /proc, cut at kEnvironmentLimit; an unreadable one reads as empty,
// which timeLocaleOf() turns into "C".
DesktopCalendarBridge::DesktopCalendarBridge(const QDBusConnection& bus, QObject* parent)
    : CalendarApplication(parent), m_bus(bus),
      m_launch([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }),
      m_find([](const QString& program) { return QStandardPaths::findExecutable(program); }),
      m_environment([](quint32 pid) {
          QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
          if (!file.open(QIODevice::ReadOnly))
              return QByteArray();
          return file.read(kEnvironmentLimit);
      }) {
    // Lets QList<QByteArray> be sent as D-Bus data, as the argument list of GNOME Calendar's
    // CommandLine call.
    qDBusRegisterMetaType<QList<QByteArray>>();
}

bool DesktopCalendarBridge::isInstalled() const {
    return find(false).has_value();
}

std::optional<DesktopCalendarBridge::Found> DesktopCalendarBridge::find(bool desktopService) const {
    std::optional<Found> first;
    for (const Application& application : applications()) {
        const QString path = m_find(application.executable);
        if (path.isEmpty())
            continue;
        // Without desktopService the first installed program wins at once; with it, only one that
        // shows the service returns here.
        if (!desktopService || application.showsDesktopService)
            return Found{application, path};
        if (!first)
            first = Found{application, path};
    }
    // No application shows the service's calendars: the day, in any.
    return first;
}

void DesktopCalendarBridge::showDay(const QDate& day, Keeper keeper, Done done) {
    // A do-nothing `done` lets every branch call it unconditionally.
    if (!done)
        done = [](const std::optional<QString>&) {};
    // The number is raised even for Evolution, so D-Bus replies still pending for an earlier
    // request are then dropped.
    const quint64 request = ++m_requests;
    const std::optional<Found> found = find(keeper == Keeper::desktopService);
    if (!found) {
        answerLater(done, noApplicationText);
        return;
    }
    switch (found->application.program) {
    case Program::gnomeCalendar: {
        QPointer<DesktopCalendarBridge> self(this);
        // The day text is worked out before GNOME Calendar is started; a failed start is reported
        // ahead of a locale problem.
        gnomeCalendarDay(day, [self, found = *found, done](const QString& text,
                                                           const std::optional<QString>& problem) {
            if (!self)
                return;
            self->launch(found, {QStringLiteral("--date"), text},
                         [done, problem](const std::optional<QString>& error) {
                             done(error ? error : problem);
                         });
        });
        return;
    }
    case Program::evolution:
        launch(*found, evolutionArguments(day), done);
        return;
    case Program::korganizer: {
        QDBusMessage message = QDBusMessage::createMethodCall(
            korganizerService, korganizerPath, korganizerInterface, QStringLiteral("goDate"));
        message << QVariant::fromValue(day);
        call(message, request, done, [done](const QDBusMessage&) { done(std::nullopt); });
        return;
    }
    }
}

void DesktopCalendarBridge::createEvent(const std::optional<QDate>& day, Done done) {
    if (!done)
        done = [](const std::optional<QString>&) {};
    const quint64 request = ++m_requests;
    const std::optional<Found> found = find(false);
    if (!found) {
        answerLater(done, noApplicationText);
        return;
    }
    switch (found->application.program) {
    case Program::gnomeCalendar:
        newGnomeCalendarEvent(day, request, done);
        return;
    case Program::evolution:
        launch(*found, evolutionArguments(day), done);
        return;
    case Program::korganizer: {
        QDBusMessage message;
        // With a day KOrganizer only goes to that day; without one its event editor opens with an
        // empty string.
        if (day) {
            message = QDBusMessage::createMethodCall(korganizerService, korganizerPath,
                                                     korganizerInterface, QStringLiteral("goDate"));
            message << QVariant::fromValue(*day);
        } else {
            message = QDBusMessage::createMethodCall(korganizerService, korganizerPath,
                                                     korganizerInterface,
                                                     QStringLiteral("openEventEditor"));
            message << QString();
        }
        call(message, request, done, [done](const QDBusMessage&) { done(std::nullopt); });
        return;
    }
    }
}

void DesktopCalendarBridge::gnomeCalendarDay(
    const QDate& day,
    std::function<void(const QString& day, const std::optional<QString>& problem)> next) {
    // The fallback text: the day in this process's current locale, or empty if that cannot be
    // formatted.
    const auto ours = [day] { return localeDate(day).value_or(QString()); };
    // The bus tells the process ID of whoever owns GNOME Calendar's name, whose environment then
    // gives its locale.
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    owner << gnomeCalendarService;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(owner), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, day, next = std::move(next), ours](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    next(ours(), std::nullopt); // not running: the one started has ours
                    return;
                }
                // An empty or unreadable environment yields "C", which newlocale accepts.
                const QByteArray locale =
                    timeLocaleOf(m_environment(reply.arguments().value(0).toUInt()));
                if (const std::optional<QString> text = localeDate(day, locale)) {
                    next(*text, std::nullopt);
                    return;
                }
                // A running instance whose locale is not installed here gets this process's date
                // text, with the warning passed on as the problem.
                next(ours(), QStringLiteral("GNOME Calendar runs in the locale %1, which is not "
                                            "installed here: it may not show the day.")
                                 .arg(QString::fromLocal8Bit(locale)));
            });
}

void DesktopCalendarBridge::newGnomeCalendarEvent(const std::optional<QDate>& day, quint64 request,
                                                  const Done& done) {
    if (day) {
        QPointer<DesktopCalendarBridge> self(this);
        gnomeCalendarDay(*day, [self, request, done](const QString& text,
                                                     const std::optional<QString>& problem) {
            if (!self)
                return;
            self->sendGnomeCalendarCommandLine(
                text, request,
                [done, problem](const std::optional<QString>& e) { done(e ? e : problem); });
        });
        return;
    }
    sendGnomeCalendarCommandLine({}, request, done);
}

void DesktopCalendarBridge::sendGnomeCalendarCommandLine(const QString& day, quint64 request,
                                                         const Done& done) {
    // The command line goes to the running instance (or one that the call
    // starts) and answers once it has been handled, so the window shows the
    // day before the new event is asked for; the new event starts on the
    // day the window shows.
    QVariantMap options;
    // Without a day no options are sent and platformData stays an empty map.
    if (!day.isEmpty())
        options.insert(QStringLiteral("date"), day);
    QVariantMap platformData;
    if (!options.isEmpty())
        platformData.insert(QStringLiteral("options"), options);
    QDBusMessage commandLine = QDBusMessage::createMethodCall(
        gnomeCalendarService, gnomeCalendarPath, QStringLiteral("org.gtk.Application"),
        QStringLiteral("CommandLine"));
    // The arguments are the object path that takes the command line's output, an argv holding only
    // the program name, and the platform data with the options.
    commandLine << QVariant::fromValue(QDBusObjectPath(kCommandLinePath))
                << QVariant::fromValue(QList<QByteArray>{QByteArrayLiteral("gnome-calendar")})
                << platformData;

    QPointer<DesktopCalendarBridge> self(this);
    call(commandLine, request, done, [self, request, done](const QDBusMessage&) {
        if (!self)
            return;
        // Only after the command line has been handled are the windows listed, so the newest one
        // already shows the day.
        const QDBusMessage windows = QDBusMessage::createMethodCall(
            gnomeCalendarService, gnomeCalendarWindows,
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        self->call(windows, request, done, [self, request, done](const QDBusMessage& reply) {
            if (!self)
                return;
            const std::optional<QString> window =
                newestWindow(reply.arguments().value(0).toString());
            if (!window) {
                done(QStringLiteral("GNOME Calendar shows no window."));
                return;
            }
            QDBusMessage activate = QDBusMessage::createMethodCall(
                gnomeCalendarService, *window, QStringLiteral("org.gtk.Actions"),
                QStringLiteral("Activate"));
            // org.gtk.Actions.Activate takes the action name, its parameters (none) and platform
            // data.
            activate << QStringLiteral("new-event") << QVariantList() << QVariantMap();
            self->call(activate, request, done,
                       [done](const QDBusMessage&) { done(std::nullopt); });
        });
    });
}

void DesktopCalendarBridge::launch(const Found& found, const QStringList& arguments,
                                   const Done& done) {
    // Both outcomes go through answerLater(), so `done` never runs inside launch().
    if (!m_launch(found.path, arguments)) {
        answerLater(done, found.application.executable + QStringLiteral(" could not be started."));
        return;
    }
    answerLater(done, std::nullopt);
}

void DesktopCalendarBridge::call(const QDBusMessage& message, quint64 request, const Done& done,
                                 Next next) {
    const QString name = applicationName(
        message.service() == korganizerService ? Program::korganizer : Program::gnomeCalendar);
    // startTimeoutMs gives the bus time to start the service the message is sent to.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, startTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request, done, next = std::move(next), name](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (request != m_requests)
                    return; // overtaken by a newer request
                const QDBusMessage reply = call->reply();
                // An error reply ends the chain with the program's name and the bus's message; a
                // reply for an overtaken request never reaches `done`.
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    done(name + QStringLiteral(" did not answer: ") + reply.errorMessage());
                    return;
                }
                next(reply);
            });
}

void DesktopCalendarBridge::answerLater(const Done& done, const std::optional<QString>& error) {
    // Queued on this object, `done` runs from the event loop after the caller returns, and not at
    // all if the bridge is destroyed first.
    QMetaObject::invokeMethod(
        this, [done, error] { done(error); }, Qt::QueuedConnection);
}
