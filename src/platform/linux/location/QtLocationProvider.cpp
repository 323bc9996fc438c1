/*
 * Serves LocationProvider from Qt Positioning, giving one-shot requests and continuous updates
 * separate sources made by the factory. A one-shot request is numbered by m_request. Its position,
 * errors and a single-shot timer all lead to conclude(), which accepts only the current number,
 * moves it on so that later answers are dropped, releases the source and announces. announce()
 * always emits through the event queue: a position or a failure, then authorizationChanged when
 * the status changes. Continuous updates keep their own source in m_updates until
 * stopUpdatingLocation(), and GeoClue2 access errors are checked on the system bus.
 */
#include "platform/linux/location/QtLocationProvider.h"

#include "support/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGeoPositionInfoSource>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {
const Log& logger() {
    // Built on first use and shared from then on.
    static const Log log(QStringLiteral("LocationProvider"));
    return log;
}

using Status = LocationProvider::AuthorizationStatus;

// The status an error of the source stands for, and its description.
std::pair<Status, QString> describe(QGeoPositionInfoSource::Error error) {
    // Refused access counts as denied; a closed service or any other error counts as restricted.
    if (error == QGeoPositionInfoSource::AccessError)
        return {Status::denied, QStringLiteral("Access to the position was refused.")};
    if (error == QGeoPositionInfoSource::ClosedError)
        return {Status::restricted, QStringLiteral("The position service closed.")};
    return {Status::restricted,
            QStringLiteral("The position service failed (error %1).").arg(static_cast<int>(error))};
}
} // namespace

// Uses Qt's default source, made as a child of this provider, together with the default timeout.
QtLocationProvider::QtLocationProvider(QObject* parent)
    : QtLocationProvider(
          [](QObject* owner) { return QGeoPositionInfoSource::createDefaultSource(owner); },
          defaultTimeoutMs, parent) {}

QtLocationProvider::QtLocationProvider(SourceFactory factory, int timeoutMs, QObject* parent)
    : LocationProvider(parent), m_factory(std::move(factory)), m_timeoutMs(timeoutMs),
      m_timeout(new QTimer(this)) {
    m_timeout->setSingleShot(true);
    // The timer passes the number that is current when it fires, so it always ends the newest
    // request.
    connect(m_timeout, &QTimer::timeout, this, [this] { timedOut(m_request); });
}

QtLocationProvider::~QtLocationProvider() {
    // Releasing the one-shot source also stops the timer.
    releaseSource();
    stopUpdatingLocation();
}

LocationProvider::AuthorizationStatus QtLocationProvider::authorizationStatus() const {
    return m_status;
}

QtLocationProvider::Answer QtLocationProvider::positionAnswer(const QGeoPositionInfo& info) {
    Answer answer;
    // Any position counts as access granted. An invalid or non-finite coordinate gives no position
    // and no failure text, so only a status change can come of it.
    answer.status = AuthorizationStatus::authorizedAlways;
    const QGeoCoordinate coordinate = info.coordinate();
    if (coordinate.isValid() && std::isfinite(coordinate.latitude()) &&
        std::isfinite(coordinate.longitude())) {
        answer.hasPosition = true;
        answer.latitude = coordinate.latitude();
        answer.longitude = coordinate.longitude();
    }
    return answer;
}

QtLocationProvider::Answer QtLocationProvider::noPositionService() {
    Answer answer;
    answer.status = AuthorizationStatus::restricted;
    answer.failure = QStringLiteral("There is no position service on this machine.");
    return answer;
}

void QtLocationProvider::requestWhenInUseAuthorization() {
    releaseSource();
    const quint64 request = ++m_request;

    QGeoPositionInfoSource* source = m_factory ? m_factory(this) : nullptr;
    if (!source) {
        // The missing source is logged once per process, while each request is still answered.
        static bool reported = false;
        if (!reported) {
            reported = true;
            logger().info("No positioning source on this machine");
        }
        // Answered later, like every other request.
        QMetaObject::invokeMethod(
            this, [this, request] { conclude(request, noPositionService()); },
            Qt::QueuedConnection);
        return;
    }
    m_source = source;

    // The source may answer from inside requestUpdate(); conclude() defers the
    // announcement, so the caller never hears back before this call returns.
    connect(
        source, &QGeoPositionInfoSource::positionUpdated, this,
        [this, request](const QGeoPositionInfo& info) { conclude(request, positionAnswer(info)); });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this, request, source](QGeoPositionInfoSource::Error error) {
                switch (error) {
                // NoError is ignored, and the source's own timeout takes the same path as the
                // timer's.
                case QGeoPositionInfoSource::NoError:
                    return;
                case QGeoPositionInfoSource::UpdateTimeoutError:
                    timedOut(request);
                    return;
                default:
                    break;
                }
                logger().info("Positioning source failed with error %d", static_cast<int>(error));
                explain(source, error,
                        [this, request](const Answer& answer) { conclude(request, answer); });
            });
    // Both the timer and the source get the timeout; whichever comes first concludes the request,
    // and the later one finds the number moved on.
    m_timeout->start(m_timeoutMs);
    source->requestUpdate(m_timeoutMs);
}

void QtLocationProvider::requestLocation() {
    // A one-shot location is asked for the same way: a position both authorizes and locates.
    requestWhenInUseAuthorization();
}

void QtLocationProvider::startUpdatingLocation() {
    // Starting while updates already run does nothing.
    if (m_updates)
        return;
    QGeoPositionInfoSource* source = m_factory ? m_factory(this) : nullptr;
    if (!source) {
        // Continuous updates are not numbered, so the failure is announced directly, though still
        // queued.
        announce(noPositionService());
        return;
    }
    m_updates = source;
    // What the source remembers, it replays at once; a fix of this start is
    // newer than the start. Only the replay is passed over: the service
    // itself may well hand over the same older fix afterwards, and that one
    // counts.
    const QGeoPositionInfo remembered = source->lastKnownPosition();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // The flag is shared by the lambda's copies, so only the first replay that matches is passed
    // over.
    auto replayPending = std::make_shared<bool>(remembered.isValid());
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            [this, remembered, started, replayPending](const QGeoPositionInfo& info) {
                if (*replayPending && info == remembered && info.timestamp() < started) {
                    *replayPending = false;
                    return;
                }
                announce(positionAnswer(info));
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this, source](QGeoPositionInfoSource::Error error) {
                if (error == QGeoPositionInfoSource::NoError)
                    return;
                if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
                    // A timeout of the updates reports a failure but leaves the status as it was.
                    Answer answer;
                    answer.failure = QStringLiteral("No position arrived in time.");
                    announce(answer);
                    return;
                }
                // Updates stopped since say nothing any more.
                explain(source, error, [this, guard = QPointer(source)](const Answer& answer) {
                    // If the source was deleted, stopped or replaced while the bus call was
                    // pending, the answer is dropped.
                    if (guard && guard == m_updates)
                        announce(answer);
                });
            });
    source->startUpdates();
}

void QtLocationProvider::explain(const QGeoPositionInfoSource* source,
                                 QGeoPositionInfoSource::Error error,
                                 std::function<void(const Answer&)> then) {
    const auto [status, description] = describe(error);
    Answer answer;
    answer.status = status;
    answer.failure = description;
    // Qt's GeoClue2 source reports a service that is not there as refused
    // access: a refusal needs a GeoClue2 that refused.
    if (error != QGeoPositionInfoSource::AccessError || !source ||
        source->sourceName() != QLatin1String("geoclue2")) {
        then(answer);
        return;
    }
    const Answer absent = noPositionService();
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus, no GeoClue2 can have refused, so the service counts as absent.
    if (!bus.isConnected()) {
        then(absent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QStringLiteral("org.freedesktop.GeoClue2");
    // The watcher is a child of this provider and deletes itself once the reply has arrived.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer, absent, then](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<bool> owned = *finished;
                // A failed reply or an unowned name means the service is absent rather than
                // refusing.
                then(owned.isValid() && owned.value() ? answer : absent);
            });
}

void QtLocationProvider::stopUpdatingLocation() {
    if (!m_updates)
        return;
    QGeoPositionInfoSource* source = m_updates;
    // Cleared first, so a pending explain() for this source no longer matches m_updates and stays
    // silent.
    m_updates = nullptr;
    source->stopUpdates();
    source->disconnect(this);
    source->deleteLater();
}

void QtLocationProvider::timedOut(quint64 request) {
    if (request != m_request)
        return; // a newer request took over
    // A service that never answers is as good as none (GeoClue without a
    // system bus does just that); one that answered before keeps its word.
    Answer answer;
    answer.failure = QStringLiteral("No position arrived in time.");
    // Only a service that never answered becomes restricted; a status that is already known stays
    // as it was.
    if (m_status == AuthorizationStatus::notDetermined) {
        logger().info("No location service answered");
        answer.status = AuthorizationStatus::restricted;
    }
    conclude(request, answer);
}

void QtLocationProvider::conclude(quint64 request, const Answer& answer) {
    if (request != m_request)
        return;  // a newer request took over
    ++m_request; // further answers of this request are ignored
    releaseSource();
    announce(answer);
}

void QtLocationProvider::announce(const Answer& answer) {
    QMetaObject::invokeMethod(
        this,
        [this, answer] {
            // A position takes the place of any failure text; a status may come with either.
            if (answer.hasPosition)
                Q_EMIT locationUpdated(answer.latitude, answer.longitude);
            else if (!answer.failure.isEmpty())
                Q_EMIT locationFailed(answer.failure);
            // Answers without a status, or with the current one, emit no authorizationChanged.
            if (answer.status && *answer.status != m_status) {
                m_status = *answer.status;
                Q_EMIT authorizationChanged();
            }
        },
        Qt::QueuedConnection);
}

void QtLocationProvider::releaseSource() {
    // The timer stops even when there is no source, as happens after a missing-source request.
    m_timeout->stop();
    if (!m_source)
        return;
    QGeoPositionInfoSource* source = m_source;
    m_source = nullptr;
    source->disconnect(this);
    // Possibly inside one of its own signals: delete it once that returns.
    source->deleteLater();
}
