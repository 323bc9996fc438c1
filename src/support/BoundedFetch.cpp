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
template <typename Result>
void deliver(QPointer<QObject> context, std::function<void(const Result&)> done, Result result) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context, done = std::move(done), result = std::move(result)] {
            if (context)
                done(result);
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

// Whether the reply carries a server's answer: a status, and no failure
// below the HTTP level (a connection that broke off, a timeout).
bool isAnswer(const QNetworkReply* reply) {
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const QNetworkReply::NetworkError error = reply->error();
    const bool contentError =
        error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverError =
        error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return error == QNetworkReply::NoError || contentError || serverError;
}

Reply failure(const QString& reason) {
    Reply reply;
    reply.error = reason;
    return reply;
}

} // namespace

void get(QNetworkAccessManager* network, const Request& request, QObject* context,
         std::function<void(const Reply&)> done) {
    if (!context || !done)
        return;
    QPointer<QObject> guard(context);
    if (!network || !request.url.isValid() || !isWeb(request.url) || request.limit < 0 ||
        request.timeLimitMs <= 0) {
        deliver<Reply>(guard, std::move(done),
                       failure(QStringLiteral("The address cannot be requested.")));
        return;
    }

    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setTransferTimeout(std::min(transferTimeoutMs, request.timeLimitMs));
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::UserVerifiedRedirectPolicy);
    outgoing.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply* reply = network->get(outgoing);

    const qint64 limit = request.limit;
    auto finished = std::make_shared<bool>(false);
    auto finish = [reply, guard, done, finished](const Reply& result) {
        if (*finished)
            return;
        *finished = true;
        reply->deleteLater();
        deliver<Reply>(guard, done, result);
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, finish](const QUrl& target) {
        if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        finish(failure(QStringLiteral("A redirect to a plain address was refused.")));
        reply->abort();
    });
    // The body is taken out of the reply as it comes, and Qt buffers no more
    // than a little of it in between: the reply stops reading from the
    // connection while its buffer is full. Without that cap Qt reads a body
    // that never ends as fast as it arrives, into memory, and while it keeps
    // coming reports neither its progress nor its data.
    reply->setReadBufferSize(readBufferBytes);
    auto body = std::make_shared<QByteArray>();
    // Takes what has arrived, up to the limit; false when there is more.
    const auto take = [reply, limit, body] {
        const qint64 count = std::min(reply->bytesAvailable(), limit - body->size());
        if (count > 0)
            body->append(reply->read(count));
        return reply->bytesAvailable() == 0;
    };
    const auto tooLarge = [limit] {
        return failure(QStringLiteral("The reply is larger than %1 bytes.").arg(limit));
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit, finish, tooLarge](qint64, qint64 total) {
                         if (total > limit) {
                             finish(tooLarge());
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, take, finish, tooLarge] {
        if (!take()) {
            finish(tooLarge());
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, take, finish, tooLarge] {
        if (!isAnswer(reply)) {
            finish(failure(reply->errorString()));
            return;
        }
        if (!take()) {
            finish(tooLarge());
            return;
        }
        Reply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = std::move(*body);
        finish(result);
    });
    // The idle timeout never fires for a server that sends a byte now and
    // then: the whole transfer has a deadline of its own.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, finish] {
        finish(failure(QStringLiteral("The request timed out.")));
        reply->abort();
    });
    deadline->start(request.timeLimitMs);
    // A reply whose owner is gone is not needed any more.
    QObject::connect(context, &QObject::destroyed, reply, [reply] { reply->abort(); });
}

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
    QPointer<QObject> guard(context);
    if (!isFetchable(url, sources) || limit < 0 || timeLimitMs <= 0 || (isWeb(url) && !network)) {
        deliver<QByteArray>(guard, std::move(done), {});
        return;
    }
    if (isWeb(url)) {
        Request request;
        request.url = url;
        request.limit = limit;
        request.timeLimitMs = timeLimitMs;
        get(network, request, context, [done = std::move(done)](const Reply& reply) {
            const bool ok = reply.status && *reply.status >= 200 && *reply.status < 300;
            done(ok ? reply.body : QByteArray());
        });
        return;
    }
    const QString path = url.toLocalFile();
    QThreadPool::globalInstance()->start([guard, done = std::move(done), path, limit]() mutable {
        deliver<QByteArray>(guard, std::move(done), readLocalFile(path, limit));
    });
}

} // namespace BoundedFetch
