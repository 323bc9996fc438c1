#pragma once

#include "models/WorldClockEntry.h"
#include "protocols/FeatureModule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class QTimer;
class Watchers;

// The clock: the current time, renewed once a second while started and a
// view shows it, and its texts for the hover bar and the clock panel. The panel also shows up to
// five zones from a fixed table of cities whose offsets lie nearest the local
// one. Every text uses the user's current locale and the local time zone;
// nothing is stored.
class TimeManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QDateTime currentTime READ currentTime NOTIFY currentTimeChanged)

public:
    struct City {
        const char* name; // UTF-8
        const char* zoneId;
    };

    static constexpr int nearbyZoneCount = 5;
    // A tick lands this long after the second turns, so the seconds shown
    // never lag a whole second nor fall on the wrong side of the turn.
    static constexpr int secondTurnLagMs = 5;

    using Clock = std::function<QDateTime()>;
    using ZoneSource = std::function<QTimeZone()>;

    // Without a clock, the system clock; without a zone source, the
    // system's time zone as it is at each use. A zone that is not valid (TZ
    // naming a zone no database knows) is replaced by systemFileZone(), and
    // the log says so once.
    explicit TimeManager(Clock clock = {}, ZoneSource localZone = {}, QObject* parent = nullptr);
    ~TimeManager() override;

    QString featureID() const override { return QStringLiteral("time"); }
    QString featureName() const override { return QStringLiteral("World Clock"); }
    QString iconName() const override { return QStringLiteral("clock"); }
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;

    // When switched on: takes the time now and, while a view shows the time,
    // ticks once a second, each tick just after the second turns.
    void start() override;
    // Ends the ticking; the time stays at its last value.
    void stop() override;
    bool isStarted() const { return m_started; }
    bool isTicking() const;

    // The views that show the time count themselves in while on screen; the
    // first one to come has the time taken afresh at once.
    Watchers* watchers() const { return m_watchers; }

    QDateTime currentTime() const { return m_currentTime; }
    QTimeZone localZone() const;

    // The zone the system's files name: the target of the link
    // `localtimeLink` below its "zoneinfo/" folder, else the first line of
    // `timezoneFile`, else UTC. `from` receives the file it came from (empty
    // for UTC).
    static QTimeZone systemFileZone(QString* from = nullptr,
                                    const QString& localtimeLink = QStringLiteral("/etc/localtime"),
                                    const QString& timezoneFile = QStringLiteral("/etc/timezone"));

    // Hours and minutes for the hover bar, as the locale writes a time.
    QString compactTimeString() const;
    // Hours, minutes and seconds.
    QString localTimeString() const;
    // Weekday, day and month in the locale's order and words.
    QString localDateString() const;
    // The local zone's name for the locale (its identifier when it has
    // none), then its offset label in brackets.
    QString localTimezoneString() const;

    // Up to five cities of the table whose offsets are nearest the local one
    // (those at the local offset left out), lowest offset first; computed
    // afresh at every call.
    QList<WorldClockEntry> surroundingTimezones() const;

    // The fixed city table, roughly west to east.
    static const QList<City>& cityTable();

public Q_SLOTS:
    // Sets the current time to now.
    void tick();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void currentTimeChanged(const QDateTime& time);

private:
    QDateTime now() const;
    QDateTime localTime() const;
    void scheduleNextTick();
    // Ticks while started and watched, and only then.
    void updateTicking();

    Clock m_clock;
    ZoneSource m_localZone;
    // Stands in for a zone that is not valid; found at the first need.
    mutable std::optional<QTimeZone> m_fallbackZone;
    bool m_isEnabled = true;
    QDateTime m_currentTime;
    bool m_started = false;
    Watchers* m_watchers;
    QTimer* m_timer;
};
