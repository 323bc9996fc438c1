#pragma once

#include "platform/Geocoder.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>

class QTimer;
class WebServices;

// Reverse geocoding through OpenStreetMap's Nominatim service (the reverse
// geocoding address of WebServices): "/reverse?format=jsonv2&lat=..&lon=..",
// with the program's identifying User-Agent and the user's language. The
// locality is the reply's "address.city", else "address.town", else
// "address.village"; a reply without any of them (the open sea, an error
// object, a failed request) names no place.
//
// As the service's usage policy asks, requests go out one at a time and at
// least a second apart, and a named place is kept for the same coordinates
// (to four decimal places, about ten metres) so it is not asked for again.
// A question about coordinates already waiting or under way joins that
// request and gets its answer. Requests waiting their turn are answered in
// order; when too many wait, the oldest is answered with no place.
class NominatimGeocoder final : public Geocoder {
    Q_OBJECT
public:
    static constexpr int minimumSpacingMs = 1000;
    static constexpr int maxWaiting = 8;
    static constexpr int maxRemembered = 32;

    explicit NominatimGeocoder(WebServices* services, QObject* parent = nullptr);

    void reverseGeocode(double latitude, double longitude, QObject* context, Answer done) override;

    // Milliseconds on a steady clock (tests replace it).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // The request for a position, on the service at `address`.
    static QString pathAndQuery(double latitude, double longitude);
    // The locality a reply names; none when it names none.
    static std::optional<QString> locality(const QByteArray& body);

private:
    struct Asker {
        QPointer<QObject> context;
        Answer done;
    };
    // One request: a position and everyone who asked about it.
    struct Pending {
        double latitude;
        double longitude;
        QString key;
        QList<Asker> askers;
    };

    void sendNext();
    void answer(const Pending& pending, const std::optional<QString>& locality);
    void answer(const Asker& asker, const std::optional<QString>& locality);
    static QString cacheKey(double latitude, double longitude);

    WebServices* m_services;
    std::function<qint64()> m_clock;
    QList<Pending> m_waiting;
    // The request under way, if any.
    std::optional<Pending> m_inFlight;
    qint64 m_lastSentAt = 0;
    bool m_sentBefore = false;
    QTimer* m_spacing;
    QList<std::pair<QString, QString>> m_remembered; // key, locality; newest last
};
