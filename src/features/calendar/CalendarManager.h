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

// The user's events of the next 24 hours, sorted by start, and the next one
// that is in progress or still to come.
//
// start() watches the store for changes (each change fetches again, later on
// the GUI thread), publishes the store's access status and fetches when access
// is full; stop() stops watching and keeps the list. The 24-hour window is
// fixed when a fetch is asked and is not moved as time passes. The manager
// never asks for access and never looks at isEnabled.
//
// A fetch's answer is dropped when a newer fetch or a stop() came after it.
class CalendarManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<CalendarEventModel> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(CalendarStore::AuthorizationStatus authorizationStatus READ authorizationStatus
                   NOTIFY authorizationStatusChanged)

public:
    using Clock = std::function<QDateTime()>;
    // The length of the window a fetch asks for.
    static constexpr qint64 windowSeconds = 86400;

    // Reads the store's access status; asks nothing and watches nothing yet.
    // `store` may be null: the list then stays empty.
    explicit CalendarManager(CalendarStore* store, QObject* parent = nullptr);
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

    const QList<CalendarEventModel>& events() const { return m_events; }
    CalendarStore::AuthorizationStatus authorizationStatus() const { return m_authorizationStatus; }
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
    void publish(const QList<CalendarStore::Event>& events);
    void setAuthorizationStatus(CalendarStore::AuthorizationStatus status);

    QPointer<CalendarStore> m_store;
    Clock m_clock;
    bool m_isEnabled = true;
    QList<CalendarEventModel> m_events;
    CalendarStore::AuthorizationStatus m_authorizationStatus =
        CalendarStore::AuthorizationStatus::notDetermined;
    QMetaObject::Connection m_observer;
    quint64 m_fetches = 0;
};
