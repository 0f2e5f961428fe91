/*
 * Answers HTTP requests on two loopback ports, one TLS and one plain, with responses that can be
 * delayed, cut short, stalled or endless. Both listeners hand sockets to accept, which wraps each
 * in a Connection; that parses one request head, asks respond for the answer from the shared route
 * table, then sends the head and pumps the body from the event loop. The thread that owns the
 * server must therefore keep its event loop turning. Certificates come from the openssl command
 * line tool, run when the key material is first needed, and setup failures throw
 * std::runtime_error.
 */
#include "https_test_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <stdexcept>

namespace veloran::test {

namespace {

// Keeps what the kernel has not yet taken small, so streaming a large file stays flat.
constexpr qint64 writeWatermark = 256 * 1024;
// Used when a response sets no pieceSize. The watermark is checked before a piece is written, so
// the backlog can rise to about 256 + 64 = 320 KiB.
constexpr qint64 fastPieceSize = 64 * 1024;

struct Identity
{
    QSslCertificate authority;
    QSslCertificate certificate;
    QSslKey key;
};

struct TestPki
{
    // Removed from disk with this object at process exit. The certificates and keys below are
    // already parsed into memory, so servers don't read it.
    QTemporaryDir folder;
    Identity trusted;
    Identity foreign;
};

// Blocks the caller for up to 30 seconds. A tool that can't start, times out, crashes or returns
// non-zero ends in an exception carrying its output, error stream included.
void runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(' ').toStdString()
            + " failed: " + process.readAll().toStdString());
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// An authority and a certificate for 127.0.0.1 (and localhost) that it signed.
Identity makeIdentity(const QString& folder, const QString& name)
{
    const QString ec = QStringLiteral("ec");
    const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
    // Self-signed authority, marked as a CA so that it may sign the server certificate. -nodes
    // leaves the key without a passphrase, which lets it be used unattended.
    runOpenssl(folder,
        {"req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", name + "-ca.key",
            "-out", name + "-ca.pem", "-days", "2", "-subj", "/CN=Veloran test authority " + name,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign"});
    // Only a signing request and its key; the extensions are added at the signing step below.
    runOpenssl(folder,
        {"req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", name + ".key", "-out",
            name + ".csr", "-subj", "/CN=127.0.0.1"});
    QFile extensions(QDir(folder).filePath(name + ".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write certificate extensions");
    // Clients connecting to an IP address compare it with the IP entry here, not with the CN, so
    // url() needs this entry to pass host name checks.
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "basicConstraints=critical,CA:FALSE\n"
                     "keyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\n");
    // Flushes the text to disk before the next openssl run reads it as its -extfile.
    extensions.close();
    runOpenssl(folder,
        {"x509", "-req", "-in", name + ".csr", "-CA", name + "-ca.pem", "-CAkey", name + "-ca.key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"});
    const QDir dir(folder);
    Identity identity {
        QSslCertificate(readFile(dir.filePath(name + "-ca.pem")), QSsl::Pem),
        QSslCertificate(readFile(dir.filePath(name + ".pem")), QSsl::Pem),
        QSslKey(readFile(dir.filePath(name + ".key")), QSsl::Ec, QSsl::Pem),
    };
    // Qt reports unparsable PEM as a null object and doesn't throw, so it is caught here and not
    // later as a puzzling handshake failure.
    if (identity.authority.isNull() || identity.certificate.isNull() || identity.key.isNull())
        throw std::runtime_error("openssl made an unreadable certificate");
    return identity;
}

// Made once per test process, on first use.
const TestPki& pki()
{
    // If making the identities throws, the static stays uninitialised and the next call tries
    // again.
    static const std::unique_ptr<TestPki> instance = [] {
        auto made = std::make_unique<TestPki>();
        if (!made->folder.isValid())
            throw std::runtime_error("no temporary folder for test certificates");
        made->trusted = makeIdentity(made->folder.path(), QStringLiteral("trusted"));
        made->foreign = makeIdentity(made->folder.path(), QStringLiteral("foreign"));
        return made;
    }();
    return *instance;
}

QSslConfiguration serverConfiguration(const Identity& identity)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.key);
    // The server asks clients for no certificate; checking the server's certificate is left to the
    // client.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Serves both the status line and the body of withStatus. Codes not listed still work, since
// clients go by the number: 204 goes out as "204 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// The query is cut off and percent escapes are decoded, so "/a%20b?v=1" is looked up as "/a b".
// Routes must be registered in that decoded form.
QString HttpTestRequest::path() const
{
    return url().path();
}

QUrl HttpTestRequest::url() const
{
    return QUrl(QStringLiteral("http://request") + target);
}

// Returns the first match; an absent header and an empty one look the same.
QByteArray HttpTestRequest::header(const QByteArray& lowerCaseName) const
{
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

HttpTestResponse HttpTestResponse::withBody(QByteArray body, QByteArray contentType)
{
    HttpTestResponse response;
    response.body = std::move(body);
    response.headers.append({"Content-Type", std::move(contentType)});
    return response;
}

HttpTestResponse HttpTestResponse::json(QByteArray text)
{
    return withBody(std::move(text), "application/json");
}

HttpTestResponse HttpTestResponse::html(QByteArray text)
{
    return withBody(std::move(text), "text/html; charset=utf-8");
}

HttpTestResponse HttpTestResponse::file(QString path, QByteArray contentType)
{
    HttpTestResponse response;
    response.bodyFile = std::move(path);
    response.headers.append({"Content-Type", std::move(contentType)});
    return response;
}

HttpTestResponse HttpTestResponse::withStatus(int code)
{
    HttpTestResponse response = withBody(reasonPhrase(code), "text/plain");
    response.status = code;
    return response;
}

HttpTestResponse HttpTestResponse::redirect(const QUrl& location, int code)
{
    HttpTestResponse response;
    response.status = code;
    response.headers.append({"Location", location.toEncoded()});
    return response;
}

// One client connection: reads one request, answers it as its response says, then closes.
class HttpsTestServer::Connection : public QObject
{
public:
    Connection(HttpsTestServer* server, QTcpSocket* socket, bool secure)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
        , m_secure(secure)
    {
        // Moves ownership from the listening server to this object, so the socket goes when the
        // connection does.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequest);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::pump);
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, &Connection::pump);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        ++m_server->m_openConnections;
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        readRequest();
    }
    // Touches the server's counter, so the server must outlive its connections; its destructor
    // deletes them while its members still exist.
    ~Connection() override { --m_server->m_openConnections; }

private:
    void readRequest()
    {
        // Later bytes, such as a request body or a second request, are ignored: the answer is
        // already chosen.
        if (m_answered)
            return;
        // A head may arrive in several parts, so they are gathered until the blank line that ends
        // it.
        m_buffer += m_socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_answered = true;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        HttpTestRequest request;
        request.method = requestLine.value(0);
        request.target = QString::fromLatin1(requestLine.value(1));
        request.secure = m_secure;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.append(
                    {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
            }
        }
        m_response = m_server->respond(request);
        if (m_response.stall)
            return;
        // Even a zero delay goes through the event loop, so nothing is sent from inside the
        // constructor. Passing this as context drops the call if the connection is gone by then.
        QTimer::singleShot(m_response.headDelay, this, &Connection::sendHead);
    }

    void sendHead()
    {
        if (!m_response.bodyFile.isEmpty()) {
            m_source = std::make_unique<QFile>(m_response.bodyFile);
        } else {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(m_response.body);
            m_source = std::move(buffer);
        }
        if (!m_source->open(QIODevice::ReadOnly)) {
            qWarning("test server cannot read its body %s", qPrintable(m_response.bodyFile));
            // The client sees the connection break without any head, not an error status.
            m_socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' '
            + reasonPhrase(m_response.status) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : m_response.headers)
            head += name + ": " + value + "\r\n";
        if (m_response.chunked || m_response.endless) {
            head += "Transfer-Encoding: chunked\r\n";
        } else {
            // Only the announced figure changes; pump still sends the body as it is, which is how
            // a mismatch is produced.
            head += "Content-Length: "
                + QByteArray::number(m_response.announcedLength.value_or(m_source->size()))
                + "\r\n";
        }
        m_socket->write(head + "\r\n");
        m_headSent = true;
        pump();
    }

    // Writes the next piece of the body when the socket has room and no pause is pending.
    void pump()
    {
        // Called from socket signals and from timers, so it must bear extra calls: each of these
        // states makes it do nothing.
        if (!m_headSent || m_finished || m_waiting || pendingBytes() > writeWatermark)
            return;
        qint64 size = m_response.pieceSize > 0 ? m_response.pieceSize : fastPieceSize;
        // With stallAfterBytes at 100000 and default pieces, the sizes are 65536, then 34464, then
        // 0, which leads to the silent return below.
        if (m_response.stallAfterBytes)
            size = std::min(size, *m_response.stallAfterBytes - m_sent);
        QByteArray piece = size > 0 ? m_source->read(size) : QByteArray();
        // Rewinds at the end of an endless body. An empty source is excluded, since rewinding it
        // would yield nothing.
        if (piece.isEmpty() && m_response.endless && m_source->size() > 0) {
            m_source->seek(0);
            piece = m_source->read(size);
        }
        if (piece.isEmpty()) {
            if (m_response.stallAfterBytes && m_sent >= *m_response.stallAfterBytes)
                return; // silent from here on
            m_finished = true;
            if (m_response.chunked)
                m_socket->write("0\r\n\r\n");
            // Closes only after the bytes already written have been sent, unlike abort.
            m_socket->disconnectFromHost();
            return;
        }
        m_sent += piece.size();
        // Chunk sizes are hexadecimal: a piece of 65536 bytes is preceded by "10000". m_sent
        // counts body bytes only, without this framing.
        if (m_response.chunked || m_response.endless)
            m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            m_socket->write(piece);
        if (m_response.pieceDelay.count() > 0) {
            // Keeps bytesWritten signals from sending the next piece before the pause is over.
            m_waiting = true;
            QTimer::singleShot(m_response.pieceDelay, this, [this] {
                m_waiting = false;
                pump();
            });
        } else if (pendingBytes() <= writeWatermark) {
            // Goes back through the event loop instead of recursing, so a long body doesn't hold
            // up the thread. Above the watermark no timer is set; bytesWritten resumes the pump
            // once the socket drains.
            QTimer::singleShot(0, this, &Connection::pump);
        }
    }

    // Bytes written but not yet taken by the kernel, encrypted ones included.
    qint64 pendingBytes() const
    {
        qint64 pending = m_socket->bytesToWrite();
        if (const auto* tls = qobject_cast<const QSslSocket*>(m_socket))
            pending += tls->encryptedBytesToWrite();
        return pending;
    }

    HttpsTestServer* m_server;
    QTcpSocket* m_socket;
    bool m_secure;
    QByteArray m_buffer;
    bool m_answered = false;
    bool m_headSent = false;
    bool m_finished = false;
    bool m_waiting = false;
    qint64 m_sent = 0;
    HttpTestResponse m_response;
    std::unique_ptr<QIODevice> m_source;
};

HttpsTestServer::HttpsTestServer(QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<QSslServer>())
    , m_plainServer(std::make_unique<QTcpServer>())
{
    m_server->setSslConfiguration(serverConfiguration(pki().trusted));
    // Port 0 lets the system pick a free port, so servers can run side by side; read the numbers
    // back through url and plainUrl.
    if (!m_server->listen(QHostAddress::LocalHost, 0)
        || !m_plainServer->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test server cannot listen on 127.0.0.1");
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            accept(socket, true);
    });
    connect(m_plainServer.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_plainServer->nextPendingConnection())
            accept(socket, false);
    });
}

HttpsTestServer::~HttpsTestServer()
{
    // Connections are children; close them before the listening servers go.
    const auto connections = findChildren<Connection*>(Qt::FindDirectChildrenOnly);
    // Deleted at once, not with deleteLater, because each Connection destructor still writes to
    // m_openConnections.
    qDeleteAll(connections);
}

void HttpsTestServer::accept(QTcpSocket* socket, bool secure)
{
    // Not stored: the server is its parent, and it deletes itself when the socket disconnects.
    new Connection(this, socket, secure);
}

HttpTestResponse HttpsTestServer::respond(const HttpTestRequest& request)
{
    // Recorded before the lookup, so requests answered with 404 are counted too.
    m_requests.append(request);
    const auto route = m_routes.constFind(request.path());
    if (route == m_routes.constEnd())
        return HttpTestResponse::withStatus(404);
    return (*route)(request);
}

void HttpsTestServer::setHandler(const QString& path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void HttpsTestServer::setResponse(const QString& path, HttpTestResponse response)
{
    // The lambda keeps its own copy and hands out a fresh one per request, so one route can serve
    // several connections.
    setHandler(path, [response](const HttpTestRequest&) { return response; });
}

void HttpsTestServer::removeRoute(const QString& path)
{
    m_routes.remove(path);
}

// With firstPath "/a" and 2 hops, "/a" leads to "/a/hop-1" and that to the target. Zero hops
// registers nothing. Intermediate hops use url(), so a chain entered over plain http continues
// over https.
void HttpsTestServer::setRedirectChain(const QString& firstPath, int hops, const QUrl& target)
{
    QString path = firstPath;
    for (int hop = 1; hop <= hops; ++hop) {
        const QString next = QStringLiteral("%1/hop-%2").arg(firstPath).arg(hop);
        setResponse(path, HttpTestResponse::redirect(hop == hops ? target : url(next)));
        path = next;
    }
}

QUrl HttpsTestServer::url(const QString& target) const
{
    // The target follows the port directly, so it must start with a slash. It is filled in last,
    // so escapes such as %20 in it aren't taken for place markers.
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(target));
}

QUrl HttpsTestServer::plainUrl(const QString& target) const
{
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(m_plainServer->serverPort()).arg(target));
}

quint16 HttpsTestServer::port() const
{
    return m_server->serverPort();
}

void HttpsTestServer::useCertificate(Certificate certificate)
{
    // Applies to connections that arrive from now on; those already open keep their certificate.
    m_server->setSslConfiguration(
        serverConfiguration(certificate == Certificate::trusted ? pki().trusted : pki().foreign));
}

QSslConfiguration HttpsTestServer::clientSslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities instead of adding to them, so a server using the foreign
    // identity fails verification.
    configuration.setCaCertificates({pki().trusted.authority});
    return configuration;
}

QByteArray HttpsTestServer::authorityPem()
{
    // Needs no server: the first call makes the key material if none exists yet.
    return pki().trusted.authority.toPem();
}

int HttpsTestServer::requestCount(const QString& path) const
{
    // Counts both the https and the plain side, since the last clearRequests.
    return static_cast<int>(std::count_if(m_requests.cbegin(), m_requests.cend(),
        [&](const HttpTestRequest& request) { return request.path() == path; }));
}

} // namespace veloran::test
