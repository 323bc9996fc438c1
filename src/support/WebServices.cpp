/*
 * Resolves each service's base address from the user defaults: a stored text that addressProblem
 * accepts wins, otherwise the built-in address is used. url() appends a path and query that the
 * caller has encoded, parses the result again, and returns an invalid URL unless its scheme, host
 * and port still match the base. The problem found with a bad stored address is logged once per
 * key and reason.
 */
#include "support/WebServices.h"

#include "support/BuildConfig.h"
#include "support/Log.h"
#include "support/UserDefaults.h"

#include <QHostAddress>
#include <QSet>
#include <QStringList>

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
        // This case falls through to the return after the switch, so every path returns a key,
        // even for a value outside the enum.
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

QString WebServices::addressProblem(const QString& address) {
    // StrictMode makes malformed input, such as bad percent-encoding, invalid instead of quietly
    // corrected.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("not a valid address");
    if (url.host().isEmpty())
        return QStringLiteral("has no host");
    // Every reason that holds; none repeats the address, which may hold a password.
    QStringList problems;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopback(url.host()))
            problems.append(QStringLiteral("plain http to another machine"));
    } else if (scheme != QLatin1String("https")) {
        problems.append(QStringLiteral("neither https nor http"));
    }
    if (!url.userInfo().isEmpty())
        problems.append(QStringLiteral("has a user name or password"));
    // A lone "/" is allowed, since address() strips trailing slashes anyway.
    if (!url.path().isEmpty() && url.path() != u"/")
        problems.append(QStringLiteral("has a path (only scheme, host and port are taken)"));
    if (url.hasQuery())
        problems.append(QStringLiteral("has a query"));
    if (url.hasFragment())
        problems.append(QStringLiteral("has a fragment"));
    return problems.join(QStringLiteral("; "));
}

bool WebServices::isAcceptableAddress(const QString& address) {
    return addressProblem(address).isEmpty();
}

QString WebServices::address(Service service) const {
    const QString key = addressKey(service);
    // Without defaults, or with a value that is not text, `stored` is empty and the problem reads
    // "not a text".
    const std::optional<QString> stored = m_defaults ? m_defaults->stringValue(key) : std::nullopt;
    const QString problem = stored ? addressProblem(*stored) : QStringLiteral("not a text");
    if (problem.isEmpty()) {
        QString address = *stored;
        while (address.endsWith(u'/'))
            address.chop(1);
        return address;
    }
    // Only a key that is actually set gets logged; an unset key falls back silently.
    if (m_defaults && m_defaults->contains(key)) {
        // Once per setting and reason, not at every request.
        static QSet<QString> reported;
        // The key is part of the entry, so the same reason under two settings is logged twice, and
        // a new reason for one setting is logged again.
        const QString report = key + u'\n' + problem;
        if (!reported.contains(report)) {
            reported.insert(report);
            logger().error("Ignoring the address in %{public}s: %{public}s", key, problem);
        }
    }
    return defaultAddress(service);
}

QUrl WebServices::url(Service service, const QString& encodedPathAndQuery) const {
    const QUrl base(address(service), QUrl::StrictMode);
    // The path must start with "/": text joined straight after the host, such as "@other/x", would
    // otherwise change the host part of the URL.
    if (!encodedPathAndQuery.startsWith(u'/'))
        return {};
    const QUrl url(base.toString() + encodedPathAndQuery, QUrl::StrictMode);
    // Parsing the joined text again and comparing it catches any join that changes the scheme,
    // host or port, or adds user information.
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
        url.port() != base.port() || !url.userInfo().isEmpty())
        return {};
    return url;
}

QByteArray WebServices::userAgent() {
    return QByteArrayLiteral("Tarvelo/" TARVELO_VERSION " (" TARVELO_UPDATE_SITE ")");
}
