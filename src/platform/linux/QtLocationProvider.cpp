#include "platform/linux/QtLocationProvider.h"

#include "support/Log.h"

#include <QGeoPositionInfoSource>
#include <QTimer>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("LocationProvider"));
    return log;
}
} // namespace

QtLocationProvider::QtLocationProvider(QObject* parent)
    : QtLocationProvider(
          [](QObject* owner) { return QGeoPositionInfoSource::createDefaultSource(owner); },
          defaultTimeoutMs, parent) {}

QtLocationProvider::QtLocationProvider(SourceFactory factory, int timeoutMs, QObject* parent)
    : LocationProvider(parent), m_factory(std::move(factory)), m_timeoutMs(timeoutMs),
      m_timeout(new QTimer(this)) {
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] { timedOut(m_request); });
}

QtLocationProvider::~QtLocationProvider() {
    releaseSource();
}

LocationProvider::AuthorizationStatus QtLocationProvider::authorizationStatus() const {
    return m_status;
}

void QtLocationProvider::requestWhenInUseAuthorization() {
    releaseSource();
    const quint64 request = ++m_request;

    QGeoPositionInfoSource* source = m_factory ? m_factory(this) : nullptr;
    if (!source) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            logger().info("No positioning source on this machine");
        }
        // Answered later, like every other request.
        QMetaObject::invokeMethod(
            this, [this, request] { conclude(request, AuthorizationStatus::restricted); },
            Qt::QueuedConnection);
        return;
    }
    m_source = source;

    // The source may answer from inside requestUpdate(); conclude() defers the
    // announcement, so the caller never hears back before this call returns.
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            [this, request] { conclude(request, AuthorizationStatus::authorizedAlways); });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this, request](QGeoPositionInfoSource::Error error) {
                switch (error) {
                case QGeoPositionInfoSource::NoError:
                    return;
                case QGeoPositionInfoSource::UpdateTimeoutError:
                    timedOut(request);
                    return;
                case QGeoPositionInfoSource::AccessError:
                    logger().info("Position access refused");
                    conclude(request, AuthorizationStatus::denied);
                    return;
                default:
                    logger().info("Positioning source failed with error %d",
                                  static_cast<int>(error));
                    conclude(request, AuthorizationStatus::restricted);
                    return;
                }
            });
    m_timeout->start(m_timeoutMs);
    source->requestUpdate(m_timeoutMs);
}

void QtLocationProvider::timedOut(quint64 request) {
    if (request != m_request)
        return; // a newer request took over
    // A service that never answers is as good as none (GeoClue without a
    // system bus does just that); one that answered before keeps its word.
    if (m_status == AuthorizationStatus::notDetermined) {
        logger().info("No location service answered");
        conclude(request, AuthorizationStatus::restricted);
    } else {
        conclude(request, std::nullopt);
    }
}

void QtLocationProvider::conclude(quint64 request, std::optional<AuthorizationStatus> outcome) {
    if (request != m_request)
        return;  // a newer request took over
    ++m_request; // further answers of this request are ignored
    releaseSource();
    if (!outcome)
        return;
    const AuthorizationStatus status = *outcome;
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            if (status == m_status)
                return;
            m_status = status;
            Q_EMIT authorizationChanged();
        },
        Qt::QueuedConnection);
}

void QtLocationProvider::releaseSource() {
    m_timeout->stop();
    if (!m_source)
        return;
    QGeoPositionInfoSource* source = m_source;
    m_source = nullptr;
    source->disconnect(this);
    // Possibly inside one of its own signals: delete it once that returns.
    source->deleteLater();
}
