#pragma once

#include "platform/LocationProvider.h"

#include <QPointer>

#include <functional>

class QGeoPositionInfoSource;
class QTimer;

// The position through Qt Positioning (GeoClue2 on a desktop). Linux keeps no
// per-program permission that could be read without asking, so the status is
// what the last request in this run found out:
//
//   no request yet                         notDetermined
//   the source delivered a position        authorizedAlways
//   the source refused access (AccessError) denied
//   no positioning source on the machine,
//   or any other error of the source       restricted (nothing the user can grant)
//   no answer within the timeout           restricted while nothing answered
//                                          before in this run, else unchanged
//
// A request never blocks: the source is asked for one update and its answer
// arrives later. Starting a new request drops the pending one, whose late
// answers are ignored.
class QtLocationProvider final : public LocationProvider {
    Q_OBJECT
public:
    // Makes the source of one request, owned by the given parent; nullptr when
    // the machine has none.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    static constexpr int defaultTimeoutMs = 30000;

    // The system's default source (QGeoPositionInfoSource::createDefaultSource).
    explicit QtLocationProvider(QObject* parent = nullptr);
    QtLocationProvider(SourceFactory factory, int timeoutMs, QObject* parent = nullptr);
    ~QtLocationProvider() override;

    AuthorizationStatus authorizationStatus() const override;
    void requestWhenInUseAuthorization() override;

private:
    // The pending request found its answer; none means it ended without one.
    void conclude(quint64 request, std::optional<AuthorizationStatus> outcome);
    // The pending request ended without an answer.
    void timedOut(quint64 request);
    void releaseSource();

    SourceFactory m_factory;
    int m_timeoutMs;
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    quint64 m_request = 0;
    QPointer<QGeoPositionInfoSource> m_source;
    QTimer* m_timeout;
};
