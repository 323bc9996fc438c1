/*
 * Keeps the current time for the clock views and turns it into locale texts and a list of nearby
 * world zones. The time comes from an injected clock or the system UTC clock. A single-shot
 * precise timer fires just after each second turns and re-arms itself, but only while the manager
 * is started and its Watchers report any view. updateTicking alone decides whether the timer
 * starts or stops, and it runs on start, stop and every change of watchers; tick emits
 * currentTimeChanged only when the time read differs. The texts convert the stored instant into
 * the local zone, which falls back once to a zone named by system files when the source gives an
 * invalid one.
 */
#include "features/time/TimeManager.h"

#include "support/LocaleText.h"
#include "support/Log.h"
#include "support/Watchers.h"

#include <QFile>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
// A function-local static, built on its first use.
const Log& logger() {
    static const Log log(QStringLiteral("TimeManager"));
    return log;
}

// The zone `id` names when the time zone database knows it.
std::optional<QTimeZone> knownZone(const QByteArray& id) {
    // An empty id returns nullopt before any zone is built; an id the database does not know gives
    // an invalid zone and also returns nullopt.
    if (id.isEmpty())
        return std::nullopt;
    const QTimeZone zone(id);
    return zone.isValid() ? std::optional(zone) : std::nullopt;
}
} // namespace

const QList<TimeManager::City>& TimeManager::cityTable() {
    // Built once. Its order decides ties between cities in surroundingTimezones.
    static const QList<City> table = {
        {"Honolulu", "Pacific/Honolulu"},
        {"Anchorage", "America/Anchorage"},
        {"Los Angeles", "America/Los_Angeles"},
        {"Denver", "America/Denver"},
        {"Chicago", "America/Chicago"},
        {"New York", "America/New_York"},
        {"Halifax", "America/Halifax"},
        {"São Paulo", "America/Sao_Paulo"},
        {"Azores", "Atlantic/Azores"},
        {"London", "Europe/London"},
        {"Paris", "Europe/Paris"},
        {"Cairo", "Africa/Cairo"},
        {"Istanbul", "Europe/Istanbul"},
        {"Moscow", "Europe/Moscow"},
        {"Dubai", "Asia/Dubai"},
        {"Karachi", "Asia/Karachi"},
        {"Kolkata", "Asia/Kolkata"},
        {"Dhaka", "Asia/Dhaka"},
        {"Bangkok", "Asia/Bangkok"},
        {"Singapore", "Asia/Singapore"},
        {"Tokyo", "Asia/Tokyo"},
        {"Sydney", "Australia/Sydney"},
        {"Auckland", "Pacific/Auckland"},
    };
    return table;
}

// m_clock is declared before m_currentTime, so it is already set when now() runs in this
// initialiser list.
TimeManager::TimeManager(Clock clock, ZoneSource localZone, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_localZone(std::move(localZone)),
      m_currentTime(now()), m_watchers(new Watchers(this)), m_timer(new QTimer(this)) {
    // Single-shot, so each timeout has to re-arm through scheduleNextTick, which can decline.
    // PreciseTimer keeps the delay accurate to the millisecond.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        tick();
        scheduleNextTick();
    });
    connect(m_watchers, &Watchers::watchedChanged, this, &TimeManager::updateTicking);
}

TimeManager::~TimeManager() = default;

void TimeManager::setIsEnabled(bool enabled) {
    // Setting the same value again emits nothing.
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

QDateTime TimeManager::now() const {
    // An empty Clock falls back to the system clock in UTC.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QTimeZone TimeManager::localZone() const {
    // The source or the system zone is asked on every call. Only an invalid result goes on to the
    // fallback.
    const QTimeZone zone = m_localZone ? m_localZone() : QTimeZone::systemTimeZone();
    if (zone.isValid())
        return zone;
    // The fallback is found and logged only once, on the first invalid zone; m_fallbackZone is
    // mutable so this const method can cache it.
    if (!m_fallbackZone) {
        QString from;
        m_fallbackZone = systemFileZone(&from);
        // An unknown system id is logged only when no zone source was given; with an injected
        // source it stays empty.
        const QString unknown =
            m_localZone ? QString() : QString::fromUtf8(QTimeZone::systemTimeZoneId());
        logger().error("Unknown time zone \"%{public}s\"; using %{public}s (%{public}s)", unknown,
                       QString::fromLatin1(m_fallbackZone->id()),
                       from.isEmpty() ? QStringLiteral("no zone named by the system")
                                      : QStringLiteral("from ") + from);
    }
    return *m_fallbackZone;
}

QTimeZone TimeManager::systemFileZone(QString* from, const QString& localtimeLink,
                                      const QString& timezoneFile) {
    // The error_code overload of read_symlink does not throw: a missing file or one that is not a
    // link sets error, and the code goes on to the text file.
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::read_symlink(QFile::encodeName(localtimeLink).toStdString(), error);
    if (!error) {
        const QByteArray link = QByteArray::fromStdString(target.generic_string());
        const QByteArray marker = "zoneinfo/";
        // lastIndexOf takes the text after the last "zoneinfo/": a target of
        // "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris".
        const qsizetype at = link.lastIndexOf(marker);
        if (at >= 0) {
            if (const auto zone = knownZone(link.mid(at + marker.size()))) {
                if (from)
                    *from = localtimeLink;
                return *zone;
            }
        }
    }
    QFile file(timezoneFile);
    // A zone name is one short line; nothing more is read.
    if (file.open(QIODevice::ReadOnly)) {
        // trimmed() removes the line break and spaces around the name before the lookup.
        if (const auto zone = knownZone(file.readLine(256).trimmed())) {
            if (from)
                *from = timezoneFile;
            return *zone;
        }
    }
    // from is cleared, so an empty value tells the caller that UTC came from no file.
    if (from)
        from->clear();
    return QTimeZone::utc();
}

void TimeManager::start() {
    // A disabled manager ignores start.
    if (!m_isEnabled)
        return;
    m_started = true;
    // The time is taken now, even when no view watches, so currentTime is fresh at once.
    tick();
    updateTicking();
}

void TimeManager::stop() {
    // m_currentTime is left alone, so views keep showing the last time reached.
    m_started = false;
    updateTicking();
}

bool TimeManager::isTicking() const {
    return m_timer->isActive();
}

// Calls that find the timer already in the wanted state return early, so extra calls do not
// restart a pending timer.
void TimeManager::updateTicking() {
    const bool wanted = m_started && m_watchers->any();
    if (wanted == m_timer->isActive())
        return;
    if (!wanted) {
        m_timer->stop();
        return;
    }
    // Whatever time went by unseen shows at once.
    tick();
    scheduleNextTick();
}

void TimeManager::scheduleNextTick() {
    // A view may have gone with the tick.
    if (!m_started || !m_watchers->any())
        return;
    // Example: at 12:00:00.300 intoSecond is 300, so the delay is 1000 - 300 + 5 = 705 ms and the
    // timer fires at 12:00:01.005.
    const int intoSecond = int(now().time().msec());
    m_timer->start(1000 - intoSecond + secondTurnLagMs);
}

void TimeManager::tick() {
    const QDateTime time = now();
    // The comparison includes milliseconds, so the real clock almost always yields a new value. A
    // fixed injected clock emits nothing after the first change.
    if (time == m_currentTime)
        return;
    m_currentTime = time;
    Q_EMIT currentTimeChanged(m_currentTime);
}

QDateTime TimeManager::localTime() const {
    // The stored instant is converted into the local zone at each call, so a change of zone shows
    // on the next text.
    return m_currentTime.toTimeZone(localZone());
}

QString TimeManager::compactTimeString() const {
    return LocaleText::time(localTime().time());
}

QString TimeManager::localTimeString() const {
    return LocaleText::time(localTime().time(), LocaleText::Seconds::shown);
}

QString TimeManager::localDateString() const {
    return LocaleText::date(localTime().date(), LocaleText::DateStyle::weekdayDayMonth);
}

QString TimeManager::localTimezoneString() const {
    const QTimeZone zone = localZone();
    // The name is the standard-time one even during daylight saving, while the offset in brackets
    // comes from the current instant.
    QString name = zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName, QLocale());
    if (name.isEmpty())
        name = QString::fromUtf8(zone.id());
    return name + QStringLiteral(" (") +
           WorldClockEntry::offsetLabel(zone.offsetFromUtc(m_currentTime)) + QStringLiteral(")");
}

// Example with local offset 0 and table offsets -36000, -18000, -3600, +3600, +7200, +10800,
// +32400: the distances keep the five nearest (-3600, +3600, +7200, +10800, -18000), and the final
// sort gives -18000, -3600, +3600, +7200, +10800.
QList<WorldClockEntry> TimeManager::surroundingTimezones() const {
    const int localOffset = localZone().offsetFromUtc(m_currentTime);
    struct Candidate {
        WorldClockEntry entry;
        int offset;
    };
    QList<Candidate> candidates;
    for (const City& city : cityTable()) {
        const QByteArray id(city.zoneId);
        const QTimeZone zone(id);
        // Zones the database does not know are skipped without a log.
        if (!zone.isValid())
            continue;
        const int offset = zone.offsetFromUtc(m_currentTime);
        // Cities at the local offset are left out, since they would show the same time as the
        // header.
        if (offset == localOffset)
            continue;
        candidates.append(
            {WorldClockEntry{QString::fromLatin1(id), QString::fromUtf8(city.name), zone}, offset});
    }
    const auto distance = [localOffset](const Candidate& c) {
        // The difference is taken in long long before llabs.
        return std::llabs(static_cast<long long>(c.offset) - localOffset);
    };
    // A stable sort, so cities at equal distance keep their table order, west before east.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [&](const Candidate& a, const Candidate& b) { return distance(a) < distance(b); });
    if (candidates.size() > nearbyZoneCount)
        candidates.resize(nearbyZoneCount);
    // The kept cities are then ordered by offset; equal offsets keep their previous order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
    QList<WorldClockEntry> entries;
    for (const Candidate& c : candidates)
        entries.append(c.entry);
    return entries;
}
