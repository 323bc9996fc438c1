#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests of web clients. Replies are
// canned per path: a standing reply for every request of a path, and one-shot
// replies that are served first, in the order they were queued. A reply may
// be held back for a while, or until the test lets it go, so that requests
// can overlap and finish in a chosen order. Every request received is
// recorded. Each connection carries one request and is closed after its reply.
class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    using Header = std::pair<QByteArray, QByteArray>;

    struct Response {
        int status = 200;
        QList<Header> headers; // sent in addition to Content-Length and Connection
        QByteArray body;
        int delayMs = 0; // how long the reply is held back after the request arrived
        // Held back until releaseHeld(), however long that takes.
        bool held = false;
        // Above 0: the body goes out one byte per interval after the head, as
        // a server on its last legs sends it.
        int trickleIntervalMs = 0;
        // The body goes out in chunked encoding, over and over, until the
        // client closes the connection: a reply that never ends.
        bool endless = false;

        static Response json(const QByteArray& body, int status = 200, int delayMs = 0);
    };

    struct Request {
        QByteArray method;
        QByteArray target; // path with query, as sent
        QList<Header> headers;
        QByteArray body;

        QString path() const;  // target without the query
        QString query() const; // the part after "?", empty when none
        // Value of the first header of that name (case-insensitive), empty when absent.
        QByteArray header(const QByteArray& name) const;
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 on a free port; true on success.
    bool listen();
    // Sends the held replies waiting now, in the order their requests came.
    void releaseHeld();
    // Stops listening and drops open connections (their held replies are never sent).
    void close();
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", without a trailing "/".
    QString baseAddress() const;
    QUrl url(const QString& pathAndQuery) const;

    // The reply for every request of `path` once its queued replies are used up.
    void setResponse(const QString& path, const Response& response);
    // A reply used once, before the standing one; queued replies go out in order.
    void queueResponse(const QString& path, const Response& response);

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Requests whose reply has not started yet (held back by their delay),
    // and the most there ever were at one time.
    int waitingRequests() const { return m_waiting; }
    int mostWaitingRequests() const { return m_mostWaiting; }
    // The endless replies the client has closed, each with the bytes of body
    // the server had handed to its socket by then.
    const QList<qint64>& endlessRepliesClosed() const { return m_endlessClosed; }

Q_SIGNALS:
    void requestReceived(const LocalHttpServer::Request& request);

private:
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    Response responseFor(const QString& path);
    static void send(QTcpSocket* socket, const Response& response);
    void sendEndless(QTcpSocket* socket, const Response& response);

    QTcpServer* m_server;
    QHash<QString, Response> m_standing;
    QHash<QString, QQueue<Response>> m_queued;
    QList<Request> m_requests;
    int m_waiting = 0;
    int m_mostWaiting = 0;
    QList<qint64> m_endlessClosed;
    QList<std::function<void()>> m_held;
    bool m_closing = false;
};
