/*
 * Serves HTTP/1.x on the loopback interface at a port the system picks: each connection's bytes
 * are buffered until a whole head and body arrive, then the request is recorded, emitted, and
 * answered with a reply chosen by path. A reply can be sent at once, after a delay, held until
 * releaseHeld(), trickled a byte at a time, or streamed endlessly in chunks. The server counts how
 * many replies wait at once and, for endless replies, how many body bytes were sent before the
 * client hung up. close() aborts every open socket, and m_closing keeps those aborts out of that
 * tally.
 */
#include "harness/LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Requests larger than this are answered with 413 and the connection closed.
constexpr qsizetype kMaxRequestBytes = 1 << 20;

// Codes not listed still go out with their number, followed by a generic phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Shared by one socket's readyRead handler; once answered is set, no further request is parsed on
// that connection.
struct Connection {
    QByteArray buffer;
    bool answered = false;
};

} // namespace

LocalHttpServer::Response LocalHttpServer::Response::json(const QByteArray& body, int status,
                                                          int delayMs) {
    Response response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    response.delayMs = delayMs;
    return response;
}

// The target up to the first '?': "/a?b=1" gives "/a"; with no '?' the whole target.
QString LocalHttpServer::Request::path() const {
    const qsizetype mark = target.indexOf('?');
    return QString::fromUtf8(mark < 0 ? target : target.left(mark));
}

// "/a?b=1" gives "b=1"; with no '?' an empty string.
QString LocalHttpServer::Request::query() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1));
}

// The first header whose name matches regardless of case; a missing header and an empty value both
// come back empty.
QByteArray LocalHttpServer::Request::header(const QByteArray& name) const {
    for (const Header& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::acceptConnections);
}

LocalHttpServer::~LocalHttpServer() {
    close();
}

// Port 0 lets the system pick a free port; port() reports it once listening has succeeded.
bool LocalHttpServer::listen() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Set only while the sockets are aborted, so the disconnected handlers that abort() triggers know
// the server is closing.
void LocalHttpServer::close() {
    m_closing = true;
    m_server->close();
    const auto sockets = m_server->findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
    m_closing = false;
}

void LocalHttpServer::releaseHeld() {
    // The list is taken before any answer runs, so replies held meanwhile wait for the next
    // releaseHeld().
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const std::function<void()>& answer : held)
        answer();
}

bool LocalHttpServer::isListening() const {
    return m_server->isListening();
}

quint16 LocalHttpServer::port() const {
    return m_server->serverPort();
}

QString LocalHttpServer::baseAddress() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl LocalHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(baseAddress() + pathAndQuery);
}

// Replaces any standing reply for that exact path; it answers every request until changed.
void LocalHttpServer::setResponse(const QString& path, const Response& response) {
    m_standing.insert(path, response);
}

// Queued replies for a path are used once each, in the order they were queued.
void LocalHttpServer::queueResponse(const QString& path, const Response& response) {
    m_queued[path].enqueue(response);
}

// A queued reply wins over the standing one: with a standing 200 and one queued 503 for "/x", the
// first request gets 503 and every later one gets 200. Matching is on the path alone, so the query
// does not affect it.
LocalHttpServer::Response LocalHttpServer::responseFor(const QString& path) {
    auto queued = m_queued.find(path);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->dequeue();
    const auto standing = m_standing.constFind(path);
    if (standing != m_standing.constEnd())
        return *standing;
    Response notFound;
    notFound.status = 404;
    notFound.headers = {{"Content-Type", "text/plain"}};
    notFound.body = "Not Found";
    return notFound;
}

void LocalHttpServer::acceptConnections() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Sockets stay children of the server, so close() can find them.
        auto state = std::make_shared<Connection>();
        // A socket deletes itself once the client disconnects.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] {
            // Bytes arriving after a reply or rejection are read and dropped.
            if (state->answered) {
                socket->readAll();
                return;
            }
            state->buffer += socket->readAll();
            const auto reject = [&](int status) {
                state->answered = true;
                Response response;
                response.status = status;
                send(socket, response);
            };
            // Checked before the head is parsed, so a client that never ends its head still gets
            // 413 once the buffer passes 1 MiB.
            if (state->buffer.size() > kMaxRequestBytes) {
                reject(413);
                return;
            }
            const qsizetype headEnd = state->buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Lines are split on '\n'; trimming drops the '\r' before it.
            const QList<QByteArray> lines = state->buffer.left(headEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            // "GET /a HTTP/1.1" passes; "GET /a b HTTP/1.1" has four parts and gets 400.
            if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
                reject(400);
                return;
            }
            Request request;
            request.method = requestLine[0];
            request.target = requestLine[1];
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // A header line with no colon, or with nothing before it, rejects the whole
                // request.
                if (colon <= 0) {
                    reject(400);
                    return;
                }
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            bool lengthOk = true;
            const QByteArray lengthText = request.header("Content-Length");
            // Without Content-Length the body is empty; a value that is not a number, is negative,
            // or exceeds the limit gets 400.
            const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
            if (!lengthOk || length < 0 || length > kMaxRequestBytes) {
                reject(400);
                return;
            }
            const qsizetype bodyStart = headEnd + 4;
            // With the blank line at offset 100, the body starts at 104, and a length of 10 needs
            // at least 114 buffered bytes; bytes beyond the length are ignored.
            if (state->buffer.size() - bodyStart < length)
                return; // wait for the rest of the body
            request.body = state->buffer.mid(bodyStart, length);
            state->answered = true;
            state->buffer.clear();

            m_requests.append(request);
            // The reply is picked before requestReceived is emitted, so a slot that changes
            // replies affects only later requests.
            const Response response = responseFor(request.path());
            Q_EMIT requestReceived(request);
            const auto reply = [this](QTcpSocket* to, const Response& response) {
                if (response.endless)
                    sendEndless(to, response);
                else
                    send(to, response);
            };
            if (response.delayMs <= 0 && !response.held) {
                reply(socket, response);
                return;
            }
            // m_waiting counts replies still delayed or held; m_mostWaiting keeps its highest
            // value.
            m_mostWaiting = std::max(m_mostWaiting, ++m_waiting);
            // No longer waiting once the reply starts or the connection goes.
            auto waiting = std::make_shared<bool>(true);
            // Runs from both the answer and the socket's destruction; the shared flag lets only
            // the first call decrement.
            const auto settle = [this, waiting] {
                if (std::exchange(*waiting, false))
                    --m_waiting;
            };
            connect(socket, &QObject::destroyed, this, settle);
            // Goes null if the socket is deleted before the delay or release, and the answer then
            // sends nothing.
            QPointer<QTcpSocket> guarded(socket);
            const auto answer = [guarded, response, settle, reply] {
                settle();
                if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
                    reply(guarded, response);
            };
            // The timer has the socket as its context, so it is dropped if the socket goes first.
            if (response.held)
                m_held.append(answer);
            else
                QTimer::singleShot(response.delayMs, socket, answer);
        });
    }
}

void LocalHttpServer::send(QTcpSocket* socket, const Response& response) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    for (const Header& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // Without trickling, the whole reply is written and the connection closes after the pending
    // bytes are sent.
    if (response.trickleIntervalMs <= 0 || response.body.isEmpty()) {
        out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    socket->write(out);
    // Parented to the socket so it dies with it; one body byte per tick, so a 5-byte body at 100
    // ms takes about 500 ms before the connection closes.
    auto* trickle = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(trickle, &QTimer::timeout, socket, [socket, trickle, sent, response] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            trickle->stop();
            return;
        }
        socket->write(response.body.mid((*sent)++, 1));
        if (*sent >= response.body.size()) {
            trickle->stop();
            socket->disconnectFromHost();
        }
    });
    trickle->start(response.trickleIntervalMs);
}

void LocalHttpServer::sendEndless(QTcpSocket* socket, const Response& response) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const Header& h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    socket->write(head);
    // An empty body is replaced by 16 KiB of 'x', whose chunk size line reads "4000".
    const QByteArray body = response.body.isEmpty() ? QByteArray(16 * 1024, 'x') : response.body;
    const QByteArray chunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
    auto sent = std::make_shared<qint64>(0);
    // Only as much is handed to the socket as it sends on, so that the
    // bytes counted are bytes the client could have read.
    constexpr qint64 kQueued = 64 * 1024;
    // Each chunk of 16 KiB is 16392 bytes with its framing; after three chunks 49176 bytes are
    // queued, still under 64 KiB, so a fourth is written and the loop stops. Only body bytes are
    // counted in sent.
    const auto fill = [socket, chunk, body, sent] {
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < kQueued) {
            socket->write(chunk);
            *sent += body.size();
        }
    };
    // Each time the socket passes bytes on, the queue is topped up again.
    connect(socket, &QTcpSocket::bytesWritten, socket, fill);
    // Records the bytes streamed before the client hung up, except when close() aborted the
    // connection.
    connect(socket, &QTcpSocket::disconnected, this, [this, sent] {
        if (!m_closing)
            m_endlessClosed.append(*sent);
    });
    fill();
}
