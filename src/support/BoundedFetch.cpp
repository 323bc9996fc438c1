#include "support/BoundedFetch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace BoundedFetch {

namespace {

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Runs `done` on the GUI thread, later, if `context` still exists then.
void deliver(QPointer<QObject> context, std::function<void(const QByteArray&)> done,
             QByteArray bytes) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context, done = std::move(done), bytes = std::move(bytes)] {
            if (context)
                done(bytes);
        },
        Qt::QueuedConnection);
}

QByteArray readLocalFile(const QString& path, qint64 limit) {
    // Only regular files: a pipe or a device could block or never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > limit)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return {};
    return bytes;
}

void fetchWeb(QNetworkAccessManager* network, const QUrl& url, QObject* context,
              std::function<void(const QByteArray&)> done, qint64 limit, int timeLimitMs) {
    QNetworkRequest request(url);
    request.setTransferTimeout(std::min(transferTimeoutMs, timeLimitMs));
    QNetworkReply* reply = network->get(request);
    QPointer<QObject> guard(context);
    auto finished = std::make_shared<bool>(false);
    auto finish = [reply, guard, done, finished](const QByteArray& bytes) {
        if (*finished)
            return;
        *finished = true;
        reply->deleteLater();
        deliver(guard, done, bytes);
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit, finish](qint64 received, qint64 total) {
                         if (received > limit || total > limit) {
                             finish({});
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, limit, finish] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            finish({});
            return;
        }
        const QByteArray bytes = reply->read(limit + 1);
        finish(bytes.size() > limit ? QByteArray() : bytes);
    });
    // The idle timeout never fires for a server that sends a byte now and
    // then: the whole transfer has a deadline of its own.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, finish] {
        finish({});
        reply->abort();
    });
    deadline->start(timeLimitMs);
    // A reply whose owner is gone is not needed any more.
    QObject::connect(context, &QObject::destroyed, reply, [reply] { reply->abort(); });
}

} // namespace

bool isFetchable(const QUrl& url, Sources sources) {
    if (!url.isValid())
        return false;
    if (isWeb(url))
        return true;
    const QString host = url.host();
    return sources == Sources::localFilesAndWeb && url.isLocalFile() &&
           (host.isEmpty() || host == QLatin1String("localhost"));
}

void fetch(QNetworkAccessManager* network, const QUrl& url, QObject* context,
           std::function<void(const QByteArray&)> done, qint64 limit, Sources sources,
           int timeLimitMs) {
    if (!context || !done)
        return;
    if (!isFetchable(url, sources) || limit < 0 || timeLimitMs <= 0 || (isWeb(url) && !network)) {
        deliver(context, std::move(done), {});
        return;
    }
    if (isWeb(url)) {
        fetchWeb(network, url, context, std::move(done), limit, timeLimitMs);
        return;
    }
    QPointer<QObject> guard(context);
    const QString path = url.toLocalFile();
    QThreadPool::globalInstance()->start([guard, done = std::move(done), path, limit]() mutable {
        deliver(guard, std::move(done), readLocalFile(path, limit));
    });
}

} // namespace BoundedFetch
