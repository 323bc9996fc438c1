/*
 * Turns coordinates into a locality name by asking the reverse geocoding service, one request at a
 * time. reverseGeocode() checks the position and answers from m_remembered when it can. Otherwise
 * it joins an identical request already waiting or under way, or queues a new one. sendNext()
 * takes requests off m_waiting, spacing them by minimumSpacingMs with m_spacing, and its reply
 * handler caches any name, answers every asker and sends the next. Each answer is delivered
 * queued, and only while the asker's context still exists.
 */
#include "platform/linux/NominatimGeocoder.h"

#include "support/BoundedFetch.h"
#include "support/DecimalText.h"
#include "support/Log.h"
#include "support/WebServices.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("NominatimGeocoder"));
    return log;
}

qint64 steadyMs() {
    // The clock starts on the first call, so values count milliseconds since then and never go
    // backwards.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// A place name is shown on one line; a reply can hold any text.
constexpr qsizetype kMaxLocalityLength = 200;

// The user's language and region ("de-DE"), for place names in their language.
QByteArray languageTag() {
    const QLocale locale;
    // The C locale offers no language, so English is requested; otherwise a name such as "de_DE"
    // becomes "de-DE".
    if (locale.language() == QLocale::C)
        return "en";
    return locale.name().replace(u'_', u'-').toLatin1();
}

} // namespace

NominatimGeocoder::NominatimGeocoder(WebServices* services, QObject* parent)
    : Geocoder(parent), m_services(services), m_clock(steadyMs), m_spacing(new QTimer(this)) {
    m_spacing->setSingleShot(true);
    connect(m_spacing, &QTimer::timeout, this, &NominatimGeocoder::sendNext);
}

QString NominatimGeocoder::pathAndQuery(double latitude, double longitude) {
    return QStringLiteral("/reverse?format=jsonv2&lat=") + DecimalText::shortest(latitude) +
           QStringLiteral("&lon=") + DecimalText::shortest(longitude);
}

std::optional<QString> NominatimGeocoder::locality(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject address = document.object().value(QLatin1String("address")).toObject();
    // The first non-empty of city, town and village wins, trimmed and cut to kMaxLocalityLength
    // characters; a malformed body or an address with none of them gives no name.
    for (const char* key : {"city", "town", "village"}) {
        const QString name = address.value(QLatin1String(key)).toString().trimmed();
        if (!name.isEmpty())
            return name.left(kMaxLocalityLength);
    }
    return std::nullopt;
}

QString NominatimGeocoder::cacheKey(double latitude, double longitude) {
    // Four fixed decimals group nearby positions: 52.520008, 13.404954 gives "52.5200,13.4050".
    return QString::number(latitude, 'f', 4) + u',' + QString::number(longitude, 'f', 4);
}

void NominatimGeocoder::reverseGeocode(double latitude, double longitude, QObject* context,
                                       Answer done) {
    // Without a context or a handler there is nobody to answer, so the question is dropped without
    // any reply.
    if (!context || !done)
        return;
    Asker asker{context, std::move(done)};
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180) {
        answer(asker, std::nullopt);
        return;
    }
    const QString key = cacheKey(latitude, longitude);
    for (const auto& [known, name] : std::as_const(m_remembered)) {
        if (known == key) {
            answer(asker, name);
            return;
        }
    }
    if (m_inFlight && m_inFlight->key == key) {
        m_inFlight->askers.append(std::move(asker));
        return;
    }
    for (Pending& waiting : m_waiting) {
        if (waiting.key == key) {
            waiting.askers.append(std::move(asker));
            return;
        }
    }
    m_waiting.append(Pending{latitude, longitude, key, {std::move(asker)}});
    // The new request sits last, so trimming answers the oldest waiting ones with no place.
    while (m_waiting.size() > maxWaiting)
        answer(m_waiting.takeFirst(), std::nullopt);
    sendNext();
}

void NominatimGeocoder::sendNext() {
    if (m_inFlight || m_waiting.isEmpty() || m_spacing->isActive())
        return;
    const qint64 now = m_clock();
    // Too soon after the last send, the timer waits out the rest: sent at 10000 and now 10400, so
    // it fires in 600 ms and calls sendNext() again.
    if (m_sentBefore && now - m_lastSentAt < minimumSpacingMs) {
        m_spacing->start(static_cast<int>(minimumSpacingMs - (now - m_lastSentAt)));
        return;
    }
    Pending pending = m_waiting.takeFirst();
    const bool wanted = std::any_of(pending.askers.cbegin(), pending.askers.cend(),
                                    [](const Asker& asker) { return !asker.context.isNull(); });
    // If every asker's context is gone, the request is dropped without sending or touching the
    // spacing, and the next one is tried.
    if (!wanted) {
        sendNext();
        return;
    }
    BoundedFetch::Request request;
    request.url = m_services->url(WebServices::Service::reverseGeocoding,
                                  pathAndQuery(pending.latitude, pending.longitude));
    request.headers = {{"User-Agent", WebServices::userAgent()},
                       {"Accept-Language", languageTag()}};
    m_inFlight = std::move(pending);
    m_sentBefore = true;
    m_lastSentAt = now;
    BoundedFetch::get(m_services->network(), request, this,
                      [this](const BoundedFetch::Reply& reply) {
                          // m_inFlight is moved out and cleared first, because sendNext() below
                          // refuses to send while it is set.
                          const Pending ended = std::move(*m_inFlight);
                          m_inFlight.reset();
                          std::optional<QString> name;
                          if (!reply.answered()) {
                              logger().error("Reverse geocoding failed: %s", reply.error);
                          } else if (*reply.status != 200) {
                              logger().error("Reverse geocoding answered HTTP %ld", *reply.status);
                          } else {
                              name = locality(reply.body);
                          }
                          // Only named places are remembered, so failures and replies without a
                          // locality are asked for again; the oldest entry goes once there are
                          // more than maxRemembered.
                          if (name) {
                              m_remembered.append({ended.key, *name});
                              if (m_remembered.size() > maxRemembered)
                                  m_remembered.removeFirst();
                          }
                          answer(ended, name);
                          sendNext();
                      });
}

void NominatimGeocoder::answer(const Pending& pending, const std::optional<QString>& locality) {
    for (const Asker& asker : pending.askers)
        answer(asker, locality);
}

void NominatimGeocoder::answer(const Asker& asker, const std::optional<QString>& locality) {
    QPointer<QObject> context = asker.context;
    QMetaObject::invokeMethod(
        this,
        [context, done = asker.done, locality] {
            // The context is checked on delivery, so an asker destroyed before the queued call
            // runs never has its handler called.
            if (context)
                done(locality);
        },
        Qt::QueuedConnection);
}
