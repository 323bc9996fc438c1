#pragma once

#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"
#include "support/WebServices.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <initializer_list>

// A fresh settings file, a local HTTP server and the web services pointed at
// it: every service's address setting names the server.
struct WebTestFixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    LocalHttpServer server;
    QNetworkAccessManager network;
    WebServices services{&defaults, &network};
    bool listening = false;

    WebTestFixture() {
        network.setProxy(QNetworkProxy::NoProxy);
        listening = server.listen();
        for (const auto service :
             {WebServices::Service::forecast, WebServices::Service::geocoding,
              WebServices::Service::quotes, WebServices::Service::reverseGeocoding})
            defaults.setString(WebServices::addressKey(service), server.baseAddress());
    }

    // The requests the server received for a path.
    QList<LocalHttpServer::Request> requestsFor(const QString& path) const {
        QList<LocalHttpServer::Request> found;
        for (const LocalHttpServer::Request& request : server.requests()) {
            if (request.path() == path)
                found.append(request);
        }
        return found;
    }
};
