#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Fetches the bytes behind an address without blocking the GUI thread and
// without taking more than a limit of bytes or of time: local files are read
// on a worker thread, http(s) addresses through the network manager. Any
// other scheme is refused.
namespace BoundedFetch {

constexpr qint64 defaultLimit = 4 * 1024 * 1024;
// A transfer that sends nothing for this long is given up...
constexpr int transferTimeoutMs = 15000;
// ...and so is one that has not finished this long after it started, however
// steadily it trickles.
constexpr int totalTimeoutMs = 30000;

enum class Sources { localFilesAndWeb, webOnly };

// `done` runs later on the GUI thread with the bytes, or with an empty array
// when the address is refused, cannot be read, holds more than `limit` bytes
// or takes longer than `timeLimitMs` to arrive. It never runs inside fetch(),
// and never once `context` is gone.
void fetch(QNetworkAccessManager* network, const QUrl& url, QObject* context,
           std::function<void(const QByteArray& bytes)> done, qint64 limit = defaultLimit,
           Sources sources = Sources::localFilesAndWeb, int timeLimitMs = totalTimeoutMs);

// Whether fetch() would try the address at all.
bool isFetchable(const QUrl& url, Sources sources = Sources::localFilesAndWeb);

} // namespace BoundedFetch
