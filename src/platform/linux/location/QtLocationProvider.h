#pragma once

#include "platform/LocationProvider.h"

#include <QGeoPositionInfoSource>
#include <QPointer>

#include <functional>
#include <optional>

class QGeoPositionInfo;
class QTimer;

// The position through Qt Positioning (GeoClue2 on a desktop). Linux keeps no
// per-program permission that could be read without asking, so the status is
// what the last answer of the source in this run found out:
//
//   no request yet                         notDetermined
//   the source delivered a position        authorizedAlways
//   the source refused access (AccessError) denied
//   no positioning source on the machine,
//   GeoClue2's source failing to reach a
//   GeoClue2 service (it reports that as
//   AccessError too),
//   or any other error of the source       restricted (nothing the user can grant)
//   no answer within the timeout           restricted while nothing answered
//                                          before in this run, else unchanged
//
// Whether GeoClue2 is there is asked of the system bus, without waiting, once
// its source reports AccessError: with no owner of its name, no service
// refused anything.
//
// A permission request and requestLocation() both ask the source for one
// update and never block; the answer arrives later. Starting a new request
// drops the pending one, whose late answers are ignored. Position updates
// run on a source of their own while started. A source may hand back the
// position it kept from before as soon as updates start (Qt's GeoClue2 source
// does, from a file of the last run): that replay, older than the start, is
// not this start's fix and is passed over. Every position delivered,
// whichever way it came, is announced by locationUpdated(); a request that
// ends without one, and every error of the updates, by locationFailed().
class QtLocationProvider final : public LocationProvider {
    Q_OBJECT
public:
    // Makes a source, owned by the given parent; nullptr when the machine has none.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    static constexpr int defaultTimeoutMs = 30000;

    // The system's default source (QGeoPositionInfoSource::createDefaultSource).
    explicit QtLocationProvider(QObject* parent = nullptr);
    QtLocationProvider(SourceFactory factory, int timeoutMs, QObject* parent = nullptr);
    ~QtLocationProvider() override;

    AuthorizationStatus authorizationStatus() const override;
    void requestWhenInUseAuthorization() override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;
    void requestLocation() override;

    bool isUpdating() const { return !m_updates.isNull(); }

private:
    // What a source's answer says.
    struct Answer {
        std::optional<AuthorizationStatus> status;
        bool hasPosition = false;
        double latitude = 0;
        double longitude = 0;
        QString failure;
    };

    // What an error of the source says, handed to `then` (later, when the
    // system bus must be asked).
    void explain(const QGeoPositionInfoSource* source, QGeoPositionInfoSource::Error error,
                 std::function<void(const Answer&)> then);
    // The pending request found its answer.
    void conclude(quint64 request, const Answer& answer);
    // The pending request ended without an answer.
    void timedOut(quint64 request);
    void releaseSource();
    // Announces an answer later on the GUI thread.
    void announce(const Answer& answer);
    static Answer positionAnswer(const QGeoPositionInfo& info);
    static Answer noPositionService();

    SourceFactory m_factory;
    int m_timeoutMs;
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    quint64 m_request = 0;
    QPointer<QGeoPositionInfoSource> m_source;
    QPointer<QGeoPositionInfoSource> m_updates;
    QTimer* m_timeout;
};
