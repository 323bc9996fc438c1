#include "support/WebServices.h"

#include "support/BuildConfig.h"
#include "support/Log.h"
#include "support/UserDefaults.h"

#include <QHostAddress>
#include <QSet>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("WebServices"));
    return log;
}

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

WebServices::WebServices(UserDefaults* defaults, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_network(network) {}

QString WebServices::addressKey(Service service) {
    switch (service) {
    case Service::forecast:
        return QStringLiteral("forecastServiceAddress");
    case Service::geocoding:
        return QStringLiteral("geocodingServiceAddress");
    case Service::quotes:
        return QStringLiteral("quoteServiceAddress");
    case Service::reverseGeocoding:
        break;
    }
    return QStringLiteral("reverseGeocodingServiceAddress");
}

QString WebServices::defaultAddress(Service service) {
    switch (service) {
    case Service::forecast:
        return QStringLiteral("https://api.open-meteo.com");
    case Service::geocoding:
        return QStringLiteral("https://geocoding-api.open-meteo.com");
    case Service::quotes:
        return QStringLiteral("https://query1.finance.yahoo.com");
    case Service::reverseGeocoding:
        break;
    }
    return QStringLiteral("https://nominatim.openstreetmap.org");
}

bool WebServices::isAcceptableAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || (!url.path().isEmpty() && url.path() != u"/"))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopback(url.host()));
}

QString WebServices::address(Service service) const {
    const QString key = addressKey(service);
    const std::optional<QString> stored = m_defaults ? m_defaults->stringValue(key) : std::nullopt;
    if (stored && isAcceptableAddress(*stored)) {
        QString address = *stored;
        while (address.endsWith(u'/'))
            address.chop(1);
        return address;
    }
    if (m_defaults && m_defaults->contains(key)) {
        static QSet<QString> reported;
        if (!reported.contains(key)) {
            reported.insert(key);
            logger().error("Ignoring the address in %{public}s: not https, nor http to this "
                           "machine",
                           key);
        }
    }
    return defaultAddress(service);
}

QUrl WebServices::url(Service service, const QString& encodedPathAndQuery) const {
    const QUrl base(address(service), QUrl::StrictMode);
    if (!encodedPathAndQuery.startsWith(u'/'))
        return {};
    const QUrl url(base.toString() + encodedPathAndQuery, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
        url.port() != base.port() || !url.userInfo().isEmpty())
        return {};
    return url;
}

QByteArray WebServices::userAgent() {
    return QByteArrayLiteral("Tarvelo/" TARVELO_VERSION " (" TARVELO_UPDATE_SITE ")");
}
