#pragma once

#include "models/CalendarEventModel.h"
#include "platform/CalendarStore.h"
#include "protocols/FeatureModule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;
class SleepMonitor;

// The user's events of the next 24 hours, sorted by start, and the next one
// that is in progress or still to come.
//
// start() watches the store for changes (each change fetches again, later on
// the GUI thread), publishes the store's access status and fetches when access
// is full; switched off (isEnabled false) it does nothing, and the store is
// asked nothing. stop() stops watching and empties the list: a list nobody
// keeps up to date would go on naming events deleted since as the next one.
// The manager never asks for access. From the first start() on, the status
// follows what the store learns later (a calendar reader found unusable): it
// is published again, and access that becomes full while started fetches.
// With access denied or restricted, accessProblem() says what keeps the
// calendars from being read, as the function given to setAccessProblem()
// tells it.
//
// While started, the window moves with time: a fetch also asks for the day
// after the window, and one single-shot timer ("refreshTimer") fetches again
// when the earliest listed event ends or the next event beyond the window
// comes into it (a day after the fetch when neither happens). It never fires
// sooner than minimumRefreshMs after it is set, so events that end close
// together (a rule repeating every few seconds) cost one fetch a minute at
// most. A wake from sleep or a setting of the wall clock (the SleepMonitor's
// resumed()) fetches again at once. No timer runs while stopped.
//
// A fetch's answer is dropped when a newer fetch or a stop() came after it.
class CalendarManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<CalendarEventModel> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(CalendarStore::AuthorizationStatus authorizationStatus READ authorizationStatus
                   NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString accessProblem READ accessProblem NOTIFY authorizationStatusChanged)

public:
    using Clock = std::function<QDateTime()>;
    // The length of the window the list shows.
    static constexpr qint64 windowSeconds = 86400;
    // How far past the window a fetch looks, to know when the next event
    // comes into it.
    static constexpr qint64 lookaheadSeconds = 86400;
    static constexpr int minimumRefreshMs = 60'000;

    // Reads the store's access status; asks nothing and watches nothing yet.
    // `store` may be null: the list then stays empty. `sleep` may be null:
    // wakes and clock changes are then not seen.
    explicit CalendarManager(CalendarStore* store, SleepMonitor* sleep = nullptr,
                             QObject* parent = nullptr);
    ~CalendarManager() override;

    QString featureID() const override { return QStringLiteral("calendar"); }
    QString featureName() const override { return QStringLiteral("Calendar"); }
    QString iconName() const override { return QStringLiteral("calendar"); }
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;
    void start() override;
    void stop() override;

    // Replaces the events with those of [now, now + 24 h), once the store answers.
    void fetchEvents();
    // When the window timer fetches next, on the manager's clock; none when
    // it is not running.
    std::optional<QDateTime> nextRefresh() const;

    const QList<CalendarEventModel>& events() const { return m_events; }
    CalendarStore::AuthorizationStatus authorizationStatus() const { return m_authorizationStatus; }
    // What keeps the calendars from being read, for the user, while access is
    // denied or restricted; empty otherwise, or when it is not known.
    QString accessProblem() const { return m_accessProblem; }
    // Where accessProblem() comes from; read with each status published.
    void setAccessProblem(std::function<QString()> problem) {
        m_problemSource = std::move(problem);
    }
    // The first event of the list that is in progress or still to come, at
    // the time of the call.
    std::optional<CalendarEventModel> nextUpcomingEvent() const;
    // Whether store changes are being followed.
    bool isObserving() const { return bool(m_observer); }

    // The current time the manager and its views go by; the system clock
    // unless a test sets its own.
    QDateTime now() const;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // In progress: started and not yet ended, both ends included.
    static bool isInProgress(const CalendarEventModel& event, const QDateTime& now);
    static bool isUpcoming(const CalendarEventModel& event, const QDateTime& now);

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void eventsChanged();
    void authorizationStatusChanged(CalendarStore::AuthorizationStatus status);

private:
    void stopWatching();
    void answered(const QDateTime& start, const QList<CalendarStore::Event>& events);
    void publish(const QList<CalendarStore::Event>& events);
    void planRefresh(const QDateTime& start, const QList<CalendarStore::Event>& events);
    // Reads the store's status (and what keeps it from full access), and
    // publishes it when either differs.
    void readAuthorization();

    QPointer<CalendarStore> m_store;
    QPointer<SleepMonitor> m_sleep;
    Clock m_clock;
    QTimer* m_refreshTimer;
    std::optional<QDateTime> m_nextRefresh;
    QMetaObject::Connection m_wakes;
    bool m_isEnabled = true;
    QList<CalendarEventModel> m_events;
    CalendarStore::AuthorizationStatus m_authorizationStatus =
        CalendarStore::AuthorizationStatus::notDetermined;
    std::function<QString()> m_problemSource;
    QString m_accessProblem;
    QMetaObject::Connection m_statusFollower;
    QMetaObject::Connection m_observer;
    quint64 m_fetches = 0;
};
