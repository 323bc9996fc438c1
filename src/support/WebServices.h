#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class UserDefaults;

// The web services the program talks to, and the one network manager every
// request goes through. Each service's address (scheme, host and port) is a
// setting: a key of the user defaults that, when it holds an acceptable
// address, replaces the built-in one at the next request. An acceptable
// address is https, or plain http to this machine (a local test server);
// anything else (also an address with a path, a query or a user name) is
// ignored, and the reason logged once.
//
// Addresses are joined with a path and query that the caller has encoded;
// the result must stay on the service's own host, so nothing a request
// carries can send it elsewhere.
class WebServices final : public QObject {
    Q_OBJECT
public:
    enum class Service { forecast, geocoding, quotes, reverseGeocoding };

    WebServices(UserDefaults* defaults, QNetworkAccessManager* network, QObject* parent = nullptr);

    QNetworkAccessManager* network() const { return m_network; }

    // The key of a service's address setting.
    static QString addressKey(Service service);
    // The built-in address of a service.
    static QString defaultAddress(Service service);
    // Why an address cannot be used ("has a path", "plain http to another
    // machine"); empty when it can.
    static QString addressProblem(const QString& address);
    static bool isAcceptableAddress(const QString& address);

    // The address requests to the service go to now, without a trailing "/".
    QString address(Service service) const;
    // The address joined with an encoded path and query ("/v1/search?name=x");
    // an invalid URL when the result is not a valid address on that host.
    QUrl url(Service service, const QString& encodedPathAndQuery) const;

    // The User-Agent header that names this program to services that ask for
    // one: "Tarvelo/<version> (<update site>)".
    static QByteArray userAgent();

private:
    UserDefaults* m_defaults;
    QNetworkAccessManager* m_network;
};
