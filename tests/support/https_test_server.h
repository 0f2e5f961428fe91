#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QSslServer;
class QTcpServer;
class QTcpSocket;

namespace veloran::test {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpTestRequest
{
    QByteArray method;
    QString target; // path and query as sent, e.g. "/documents/a.pdf?v=0123"
    HttpHeaders headers; // names in lower case
    bool secure = true; // false on the plain-http companion

    QString path() const;
    QUrl url() const; // the target on a dummy origin, for reading its query
    QByteArray header(const QByteArray& lowerCaseName) const;
};

// What the server does with one request. Every field has a plain default: 200 with the body,
// sent at once with an exact Content-Length.
struct HttpTestResponse
{
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Streams this file as the body instead of `body`, without holding it in memory.
    QString bodyFile;
    // Content-Length to announce instead of the real length (a body shorter or longer than
    // announced). Ignored for chunked bodies.
    std::optional<qint64> announcedLength;
    bool chunked = false;
    // Writes the body in pieces of this many bytes, waiting pieceDelay between them (slow
    // bodies); 0 sends it as fast as the socket takes it.
    qint64 pieceSize = 0;
    std::chrono::milliseconds pieceDelay {0};
    std::chrono::milliseconds headDelay {0};
    // Never answers; the connection stays open until the server goes.
    bool stall = false;
    // Sends the head and this many body bytes, then goes silent with the connection open.
    std::optional<qint64> stallAfterBytes;
    // Sends the body over and over, chunked, until the client goes (a hostile server).
    bool endless = false;

    static HttpTestResponse withBody(QByteArray body, QByteArray contentType);
    static HttpTestResponse json(QByteArray text);
    static HttpTestResponse html(QByteArray text);
    static HttpTestResponse file(QString path, QByteArray contentType = "application/pdf");
    static HttpTestResponse withStatus(int code);
    static HttpTestResponse redirect(const QUrl& location, int code = 302);
};

// A real HTTPS server inside the test process: QSslServer on 127.0.0.1 with a certificate
// authority made at test time, trusted only by clients given clientSslConfiguration(). A
// plain-http companion serves the same routes. Unknown paths answer 404.
class HttpsTestServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;
    // `trusted` is signed by the authority of clientSslConfiguration(); `foreign` by another
    // authority that no client trusts.
    enum class Certificate { trusted, foreign };

    explicit HttpsTestServer(QObject* parent = nullptr);
    ~HttpsTestServer() override;

    // Routes by path (query ignored); a later call for the same path replaces the route.
    void setHandler(const QString& path, Handler handler);
    void setResponse(const QString& path, HttpTestResponse response);
    void removeRoute(const QString& path);
    // Makes `firstPath` a chain of `hops` redirects on this server ending at `target`.
    void setRedirectChain(const QString& firstPath, int hops, const QUrl& target);

    QUrl url(const QString& target) const; // https://127.0.0.1:<port><target>
    QUrl plainUrl(const QString& target) const; // http://127.0.0.1:<plain port><target>
    quint16 port() const;

    void useCertificate(Certificate certificate);
    // TLS settings for a client under test: trusts the test authority and nothing else.
    QSslConfiguration clientSslConfiguration() const;
    // PEM of the test authority.
    static QByteArray authorityPem();

    const QList<HttpTestRequest>& requests() const { return m_requests; }
    int requestCount(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections a client holds open now.
    int openConnectionCount() const { return m_openConnections; }

private:
    class Connection;
    void accept(QTcpSocket* socket, bool secure);
    HttpTestResponse respond(const HttpTestRequest& request);

    std::unique_ptr<QSslServer> m_server;
    std::unique_ptr<QTcpServer> m_plainServer;
    QHash<QString, Handler> m_routes;
    QList<HttpTestRequest> m_requests;
    int m_openConnections = 0;
};

} // namespace veloran::test
