#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// Fetches the bytes behind an address without blocking the GUI thread and
// without taking more than a limit of bytes or of time: local files are read
// on a worker thread, http(s) addresses through the network manager. Any
// other scheme is refused. A web request follows a redirect only to an https
// address.
namespace BoundedFetch {

constexpr qint64 defaultLimit = 4 * 1024 * 1024;
// A transfer that sends nothing for this long is given up...
constexpr int transferTimeoutMs = 15000;
// ...and so is one that has not finished this long after it started, however
// steadily it trickles.
constexpr int totalTimeoutMs = 30000;
// Redirects followed before a request is given up.
constexpr int maxRedirects = 5;
// What Qt may hold of a reply's body before it is taken out.
constexpr qint64 readBufferBytes = 64 * 1024;

enum class Sources { localFilesAndWeb, webOnly };

// `done` runs later on the GUI thread with the bytes, or with an empty array
// when the address is refused, cannot be read, answers with a status other
// than 2xx, holds more than `limit` bytes or takes longer than `timeLimitMs`
// to arrive. It never runs inside fetch(), and never once `context` is gone.
void fetch(QNetworkAccessManager* network, const QUrl& url, QObject* context,
           std::function<void(const QByteArray& bytes)> done, qint64 limit = defaultLimit,
           Sources sources = Sources::localFilesAndWeb, int timeLimitMs = totalTimeoutMs);

// Whether fetch() would try the address at all.
bool isFetchable(const QUrl& url, Sources sources = Sources::localFilesAndWeb);

// A GET to an http(s) address, with the request headers to send besides
// Qt's own.
struct Request {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    qint64 limit = defaultLimit;
    int timeLimitMs = totalTimeoutMs;
};

// What a web request brought back. A server that answered gives its status
// and body, whatever the status; everything else (no connection, a timeout,
// a body over the limit, a redirect elsewhere than https, a connection that
// broke off in the middle of the body) gives no status and the reason.
struct Reply {
    std::optional<int> status;
    QByteArray body;
    QString error;

    bool answered() const { return status.has_value(); }
};

// Sends the request; `done` runs later on the GUI thread, never inside get()
// and never once `context` is gone (the transfer is then abandoned).
void get(QNetworkAccessManager* network, const Request& request, QObject* context,
         std::function<void(const Reply& reply)> done);

} // namespace BoundedFetch
