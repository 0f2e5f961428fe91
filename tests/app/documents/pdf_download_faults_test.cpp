// Every way a refresh can fail, against the real local HTTPS server: each ends in its failure
// kind and message, with the previous copy, its sidecar, its preference and the snapshot
// intact and no temporary file left.
#include "app/common/error_reporter.h"
#include "pdf_download_service_fixture.h"

#include <QTcpServer>

using namespace veloran;
using namespace veloran::test;

namespace {

const QString pdfRoute = QStringLiteral("/documents/brindlebook.pdf");
const QString manifestRoute = QStringLiteral("/documents/brindlebook.manifest.json");
// Each fault's `lastLine` is appended to this before the last log line is compared, so an empty
// `lastLine` checks the prefix alone.
const QString errorPrefix = QStringLiteral("[PdfDownload] PdfDownload error: ");

// Gets a port that refuses connections: listening on port 0 lets the system choose a free one, and
// closing the probe leaves nobody listening there. The number has to be read before `close()`,
// after which `serverPort()` returns 0.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Starts each test with version 1 cached and version 2 prepared, so a refresh has both something
// to lose and something to fetch. The rows of the tables call the helpers through a reference to
// this class, so these have to be public: a derived test class could not reach protected members
// that way.
class PdfDownloadFaults : public PdfDownloadServiceFixture
{
public:
    void SetUp() override
    {
        PdfDownloadServiceFixture::SetUp();
        publish(makePdfBytes(40'000, 1), QStringLiteral("1"));
        // This service ends with `SetUp`. The tests build their own, which have to find the copy
        // again from the stored records.
        auto service = makeService();
        refresh(*service);
        ASSERT_TRUE(service->snapshot().hasCachedPdf);
        previous = cachedCopy();
        next = makePdfBytes(40'000, 2);
        // The manifest is built here but not served, so a case can pair it with a body that does
        // not fit it or serve altered values.
        nextManifest = manifestFor(next, QStringLiteral("2"));
    }

    // Takes raw bytes so that a case can serve what `PdfDownloadManifest` cannot express, such as
    // broken JSON or a size written as 12.0.
    void serveManifestText(const QByteArray& text)
    {
        server.setResponse(manifestRoute, HttpTestResponse::json(text));
    }
    void serveManifest(const PdfDownloadManifest& manifest)
    {
        serveManifestText(manifest.toJsonText().toUtf8());
    }
    void servePdf(HttpTestResponse response) { server.setResponse(pdfRoute, std::move(response)); }
    void servePdfBytes(const QByteArray& bytes)
    {
        servePdf(HttpTestResponse::withBody(bytes, "application/pdf"));
    }
    // Builds a response that falls silent: without a number not even the head is sent, with 0 the
    // head goes out but no body, and with 1000 the silence starts after 1000 body bytes.
    static HttpTestResponse stalled(std::optional<qint64> afterBytes, const QByteArray& body)
    {
        HttpTestResponse response = HttpTestResponse::withBody(body, "application/pdf");
        response.stall = !afterBytes.has_value();
        response.stallAfterBytes = afterBytes;
        return response;
    }

    CachedCopy previous;
    QByteArray next;
    PdfDownloadManifest nextManifest;
};

// One row of the table: `arrange` breaks the server or the configuration, `tweak` changes the
// service's options, and the rest is what the refresh must then show. Rows are filled by position,
// so one that needs `tweak` has to write out `alsoLogged` and `pdfRequests` as well, even when
// they are empty or 0.
struct Fault
{
    const char* name;
    // Runs after a complete, valid version 2 has been set up, so it needs to spoil just the one
    // thing under test.
    std::function<void(PdfDownloadFaults&)> arrange;
    PdfDownloadFailure failure;
    QString message; // "{d}" stands for the download-failed message
    QString lastLine; // start of the refresh's own error line, after the error prefix
    // Looked for anywhere in a log line, not just at its start; empty skips the check. `%1` stands
    // for the manifest address.
    QString alsoLogged = {};
    // Checked against the requests on the PDF route and against the logged attempts. It stays 0
    // where the manifest already fails, because the PDF is then not asked for; the rows that get
    // as far as the PDF expect 3.
    int pdfRequests = 0;
    std::function<void(PdfDownloadService::Options&)> tweak = {};
};

// Brings the limit down to the fixture's `stallTimeout`, so that rows waiting for a silent server
// end soon, even those that wait through three attempts.
void shortTimeout(PdfDownloadService::Options& options)
{
    options.requestTimeout = PdfDownloadServiceFixture::stallTimeout;
}

} // namespace

// Runs all rows against one cached copy. A failed refresh must leave that copy as it was, so every
// row can compare with the same `previous`; a row that damaged it would make the following ones
// fail too. Each turn restores the good setup, applies the fault, starts a new service and checks
// the snapshot, files, log and request counts after one refresh.
TEST_F(PdfDownloadFaults, EveryFailureKeepsThePreviousCopy)
{
    const QString timedOut = QStringLiteral("Brindlebook request timed out. Please retry.");
    const QString downloadTimedOut
        = QStringLiteral("Brindlebook download timed out. Please retry.");
    // 377 characters, well past the 200 the preview keeps: the expected text is the 63 characters
    // before the filler, 137 of the `x` and an ellipsis.
    const QString longHtml
        = QStringLiteral("<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>")
        + QString(300, QLatin1Char('x')) + QStringLiteral("</body></html>");
    // Well-formed, so that a row about the version or the size fails for that reason and not for
    // the checksum.
    const QString digest = QString(64, QLatin1Char('a'));

    // `{d}` and `%1` stay unexpanded in the rows, as an `arrange` may replace the manifest
    // address; they are filled in after the refresh.
    const std::vector<Fault> faults = {
        {"manifest 404",
            [](auto& f) { f.server.setResponse(manifestRoute, HttpTestResponse::withStatus(404)); },
            PdfDownloadFailure::server,
            QStringLiteral("Brindlebook manifest request failed. Please retry."),
            QStringLiteral("Brindlebook manifest request failed. Please retry."),
            QStringLiteral("request failed for %1 with status 404")},
        {"manifest 500",
            [](auto& f) { f.server.setResponse(manifestRoute, HttpTestResponse::withStatus(500)); },
            PdfDownloadFailure::server,
            QStringLiteral("Brindlebook manifest request failed. Please retry."),
            QStringLiteral("Brindlebook manifest request failed. Please retry."),
            QStringLiteral("with status 500")},
        {"PDF 404 on every attempt", [](auto& f) { f.servePdf(HttpTestResponse::withStatus(404)); },
            PdfDownloadFailure::server, QStringLiteral("{d}"), QStringLiteral("{d}"),
            QStringLiteral("download attempt 3 failed: {d}"), 3},
        {"PDF 500 on every attempt", [](auto& f) { f.servePdf(HttpTestResponse::withStatus(500)); },
            PdfDownloadFailure::server, QStringLiteral("{d}"), QStringLiteral("{d}"),
            QStringLiteral("with status 500"), 3},
        {"manifest is an HTML page",
            [&](auto& f) {
                f.server.setResponse(manifestRoute, HttpTestResponse::html(longHtml.toUtf8()));
            },
            PdfDownloadFailure::server,
            QStringLiteral("Manifest response was HTML instead of JSON. Preview: ")
                + longHtml.left(200) + QChar(0x2026),
            QStringLiteral("Manifest response was HTML"),
            QStringLiteral("manifest parse failed: response was HTML. Preview: ")
                + longHtml.left(200) + QChar(0x2026)},
        {"manifest is HTML after white space",
            [](auto& f) { f.serveManifestText(" \n\t<html>short</html>"); },
            PdfDownloadFailure::server,
            QStringLiteral(
                "Manifest response was HTML instead of JSON. Preview:  \n\t<html>short</html>"),
            QStringLiteral("Manifest response was HTML")},
        {"manifest is not JSON",
            [](auto& f) { f.serveManifestText(R"({"version": "2", "sha256": )"); },
            PdfDownloadFailure::server,
            QStringLiteral(
                R"(Manifest response was not valid JSON. Preview: {"version": "2", "sha256": )"),
            QStringLiteral("Manifest response was not valid JSON."),
            QStringLiteral("manifest parse failed: response was not valid JSON.")},
        {"manifest is not an object", [](auto& f) { f.serveManifestText("[\"2\", 1]"); },
            PdfDownloadFailure::server, QStringLiteral("Invalid PDF manifest payload."),
            QStringLiteral("Invalid PDF manifest payload.")},
        {"size written as 12.0",
            [&](auto& f) {
                // Written as text because `serveManifest` would print the size as the integer 12.
                // The value is whole, but its JSON type is a floating-point number, and the
                // payload is refused for that.
                f.serveManifestText(QStringLiteral(R"({"version":"2","sha256":"%1","size":12.0})")
                                        .arg(digest)
                                        .toUtf8());
            },
            PdfDownloadFailure::server, QStringLiteral("Invalid PDF manifest payload."),
            QStringLiteral("Invalid PDF manifest payload.")},
        {"version is a number",
            [&](auto& f) {
                f.serveManifestText(QStringLiteral(R"({"version":2,"sha256":"%1","size":12})")
                                        .arg(digest)
                                        .toUtf8());
            },
            PdfDownloadFailure::server, QStringLiteral("Invalid PDF manifest payload."),
            QStringLiteral("Invalid PDF manifest payload.")},
        {"empty version",
            [&](auto& f) {
                // All three types are right here, so parsing succeeds and a content rule refuses
                // the manifest, with its own message.
                f.serveManifest({QString(), digest, 12});
            },
            PdfDownloadFailure::server,
            QStringLiteral("Manifest version must be a non-empty string."),
            QStringLiteral("Manifest version must be a non-empty string.")},
        {"upper-case checksum",
            [&](auto& f) {
                // Sixty-four `A`s have the right length and are hexadecimal digits, which leaves
                // the case as the only thing wrong.
                f.serveManifest({QStringLiteral("2"), digest.toUpper(), 12});
            },
            PdfDownloadFailure::server,
            QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string."),
            QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string.")},
        {"size 0",
            [&](auto& f) {
                f.serveManifest({QStringLiteral("2"), digest, 0});
            },
            PdfDownloadFailure::server, QStringLiteral("Manifest size must be a positive integer."),
            QStringLiteral("Manifest size must be a positive integer.")},
        {"manifest not UTF-8", [](auto& f) { f.serveManifestText("{\"version\":\"\xff\xfe\"}"); },
            PdfDownloadFailure::unknown, QStringLiteral("{d}"), QString()},
        {"body one byte short",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                // Checksum and size are both wrong for this body, and the expected message is the
                // one about the checksum: for a body that ends early it takes precedence over the
                // size.
                f.servePdfBytes(f.next.chopped(1));
            },
            PdfDownloadFailure::invalidFile,
            QStringLiteral("The downloaded Handbook PDF failed checksum validation."),
            QStringLiteral("The downloaded Handbook PDF failed checksum validation."),
            QStringLiteral("verification failed: checksum mismatch for brindlebook.pdf"), 3},
        {"right checksum, wrong size",
            [](auto& f) {
                // The true checksum with a size one too large: the body passes the checksum, and
                // the size comparison alone refuses it.
                f.serveManifest(
                    {QStringLiteral("2"), f.nextManifest.sha256, f.nextManifest.size + 1});
                f.servePdfBytes(f.next);
            },
            PdfDownloadFailure::invalidFile,
            QStringLiteral("The downloaded Handbook PDF size did not match the manifest."),
            QStringLiteral("The downloaded Handbook PDF size did not match the manifest."),
            QStringLiteral("verification failed: size mismatch for brindlebook.pdf"), 3},
        // The server goes silent after the extra bytes: only stopping at the first byte past
        // the size gives the size message rather than a time-out.
        {"body longer than the manifest's size",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                // 1000 of the 5000 extra bytes arrive. The checksum would not match either, yet
                // the size message is expected, since the transfer is cut off before there is a
                // whole body to compare.
                f.servePdf(stalled(f.next.size() + 1000, f.next + QByteArray(5000, 'x')));
            },
            PdfDownloadFailure::invalidFile,
            QStringLiteral("The downloaded Handbook PDF size did not match the manifest."),
            QStringLiteral("The downloaded Handbook PDF size did not match the manifest."),
            QStringLiteral("verification failed: size mismatch for brindlebook.pdf"), 3},
        {"not a PDF",
            [](auto& f) {
                // Replaces the first 6 bytes by 6 others, so the length stays the same. The
                // manifest is computed from the changed bytes, which makes checksum and size agree
                // and leaves the header check to refuse the file.
                const QByteArray gif = QByteArrayLiteral("GIF89a") + f.next.mid(6);
                f.serveManifest(manifestFor(gif, QStringLiteral("2")));
                f.servePdfBytes(gif);
            },
            PdfDownloadFailure::invalidFile,
            QStringLiteral("The downloaded Handbook file was not a valid PDF."),
            QStringLiteral("The downloaded Handbook file was not a valid PDF."),
            QStringLiteral("verification failed: invalid PDF header for brindlebook.pdf"), 3},
        {"connection refused",
            [](auto& f) {
                // Changes the configuration instead of the server. It takes effect because
                // `arrange` runs before the service is made, and the next row starts from the
                // original configuration again.
                f.config.manifestUrl
                    = QStringLiteral("https://127.0.0.1:%1%2").arg(closedPort()).arg(manifestRoute);
            },
            PdfDownloadFailure::noConnection, QStringLiteral("{d}"),
            QStringLiteral("connection failed: ")},
        {"manifest head never comes",
            [](auto& f) { f.server.setResponse(manifestRoute, stalled(std::nullopt, {})); },
            PdfDownloadFailure::noConnection, timedOut,
            QStringLiteral("request timed out: PDF request timed out."), QString(), 0,
            shortTimeout},
        {"manifest body stalls",
            [](auto& f) {
                // The head, then silence: no byte of the body ever comes.
                f.server.setResponse(
                    manifestRoute, stalled(0, f.nextManifest.toJsonText().toUtf8()));
            },
            PdfDownloadFailure::noConnection, timedOut,
            QStringLiteral("request timed out: PDF manifest stream timed out."), QString(), 0,
            shortTimeout},
        {"manifest body trickles past the limit",
            [](auto& f) {
                HttpTestResponse trickle
                    = HttpTestResponse::json(f.nextManifest.toJsonText().toUtf8());
                // One byte every 100 ms keeps data coming, so silence does not end this request,
                // and the 64 checksum digits alone take 6.4 seconds. The limit on the request as a
                // whole ends it, which shows in the expected `PDF request timed out.` instead of
                // the text about the stream.
                trickle.pieceSize = 1;
                trickle.pieceDelay = std::chrono::milliseconds(100);
                f.server.setResponse(manifestRoute, trickle);
            },
            PdfDownloadFailure::noConnection, timedOut,
            QStringLiteral("request timed out: PDF request timed out."), QString(), 0,
            shortTimeout},
        // A hostile server could otherwise fill memory at line speed until the time-out.
        {"manifest body without end",
            [](auto& f) {
                // Spaces are legal before a JSON value, so nothing in these bytes is wrong until
                // the size limit: 1048576 bytes is 16 times this 64 KiB body. The `server`
                // failure, not a time-out, shows that the limit ended the reading.
                HttpTestResponse endless = HttpTestResponse::json(QByteArray(64 * 1024, ' '));
                endless.endless = true;
                f.server.setResponse(manifestRoute, endless);
            },
            PdfDownloadFailure::server,
            QStringLiteral("Brindlebook manifest request failed. Please retry."),
            QStringLiteral("Brindlebook manifest request failed. Please retry."),
            QStringLiteral("manifest response from %1 is larger than 1048576 bytes"), 0,
            shortTimeout},
        {"PDF head never comes",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                // The manifest arrives whole and the PDF request gets no head, so the user's
                // message is the one for the download and not the one for the request.
                f.servePdf(stalled(std::nullopt, f.next));
            },
            PdfDownloadFailure::noConnection, downloadTimedOut, downloadTimedOut,
            QStringLiteral("download timed out: PDF request timed out."), 3, shortTimeout},
        {"PDF body stalls",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                // The head and 1000 bytes come first, so the limit on silence within the body ends
                // each attempt.
                f.servePdf(stalled(1000, f.next));
            },
            PdfDownloadFailure::noConnection, downloadTimedOut, downloadTimedOut,
            QStringLiteral("download timed out: PDF download stream timed out."), 3, shortTimeout},
        // A byte now and then keeps the silence time-out from running out: the floor on the
        // progress ends the attempt.
        {"PDF body trickles",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                HttpTestResponse trickle = HttpTestResponse::withBody(f.next, "application/pdf");
                trickle.pieceSize = 1;
                trickle.pieceDelay = std::chrono::milliseconds(50);
                f.servePdf(trickle);
            },
            PdfDownloadFailure::noConnection, downloadTimedOut, downloadTimedOut,
            QStringLiteral("download timed out: PDF download too slow: "), 3,
            [](PdfDownloadService::Options& options) {
                // At one byte every 50 ms about 12 bytes arrive in this window. Shortening it lets
                // three attempts end quickly; the request time-out keeps the value from
                // `options()` here.
                options.progressWindow = std::chrono::milliseconds(600);
            }},
        {"PDF body shorter than announced",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                HttpTestResponse cut = HttpTestResponse::withBody(f.next, "application/pdf");
                // All real bytes are sent, but the response ends 100 short of the announced
                // length. The transfer itself counts as failed, so the result is a connection
                // failure and not a checksum or size one.
                cut.announcedLength = f.next.size() + 100;
                f.servePdf(cut);
            },
            PdfDownloadFailure::noConnection, QStringLiteral("{d}"), QStringLiteral("{d}"),
            QStringLiteral("download failed: "), 3},
        {"six redirects for the manifest",
            [](auto& f) {
                // One redirect more than the service follows. The target would serve a valid
                // manifest, so the number of hops is the sole reason to fail.
                f.server.setRedirectChain(
                    QStringLiteral("/r"), 6, f.server.url(QStringLiteral("/real-manifest")));
                f.server.setResponse(QStringLiteral("/real-manifest"),
                    HttpTestResponse::json(f.nextManifest.toJsonText().toUtf8()));
                f.config.manifestUrl = f.server.url(QStringLiteral("/r")).toString();
            },
            PdfDownloadFailure::noConnection, QStringLiteral("{d}"),
            QStringLiteral("connection failed: ")},
        {"six redirects for the PDF",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                // The chain starts at the PDF route itself, so that route is asked once for each
                // attempt, which gives the expected 3.
                f.server.setRedirectChain(pdfRoute, 6, f.server.url(QStringLiteral("/real.pdf")));
                f.server.setResponse(QStringLiteral("/real.pdf"),
                    HttpTestResponse::withBody(f.next, "application/pdf"));
            },
            PdfDownloadFailure::noConnection, QStringLiteral("{d}"), QStringLiteral("{d}"),
            QStringLiteral("download failed: "), 3},
        {"manifest redirected to plain http",
            [](auto& f) {
                // A step down from https to http is refused, and this ends like a failed
                // connection, with the general download message.
                f.server.setResponse(
                    manifestRoute, HttpTestResponse::redirect(f.server.plainUrl(manifestRoute)));
            },
            PdfDownloadFailure::noConnection, QStringLiteral("{d}"),
            QStringLiteral("connection failed: ")},
        {"PDF redirected to plain http",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                f.servePdf(HttpTestResponse::redirect(f.server.plainUrl(pdfRoute)));
            },
            PdfDownloadFailure::noConnection, QStringLiteral("{d}"), QStringLiteral("{d}"),
            QStringLiteral("download failed: "), 3},
        {"certificate from another authority",
            [](auto& f) { f.server.useCertificate(HttpsTestServer::Certificate::foreign); },
            PdfDownloadFailure::certificate, QStringLiteral("{d}"),
            QStringLiteral("secure connection failed: ")},
        {"temporary file cannot be written",
            [](auto& f) {
                f.serveManifest(f.nextManifest);
                f.servePdfBytes(f.next);
            },
            PdfDownloadFailure::storage,
            QStringLiteral("Brindlebook could not be saved locally. Please retry."),
            QStringLiteral("Brindlebook could not be saved locally. Please retry."),
            QStringLiteral("save failed: could not write download"), 3,
            [](PdfDownloadService::Options& options) {
                // Gives the download a device that cannot be written. Whether `open` succeeds
                // makes no difference: a `QFile` opened for reading only and one that is not open
                // both return -1 from `write`.
                options.downloadSinkFactory
                    = [](const QString& path) -> std::unique_ptr<QIODevice> {
                    auto readOnly = std::make_unique<QFile>(path);
                    readOnly->open(QIODevice::ReadOnly);
                    return readOnly;
                };
            }},
    };

    QStringList reported;
    // `setErrorReporter` returns the reporter that was in place, kept here to be put back after
    // the loop. Meanwhile the reports are collected so that each row can count its own.
    const ErrorReporter previousReporter
        = setErrorReporter([&](const QString& error, const QString&) { reported.append(error); });
    // Rows may change `config`, a fixture member shared by all turns, so it is copied before the
    // first one.
    const PdfDocumentConfig original = config;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        config = original;
        // Undoes the row with the foreign certificate; with that one still in place, later rows
        // would fail before reaching their own fault.
        server.useCertificate(HttpsTestServer::Certificate::trusted);
        serveManifest(nextManifest);
        servePdfBytes(next);
        fault.arrange(*this);
        // Fresh options for every row, so a shortened time-out or a replaced sink does not carry
        // over.
        PdfDownloadService::Options serviceOptions = options();
        if (fault.tweak)
            fault.tweak(serviceOptions);
        auto service = makeService(serviceOptions);
        // Loading the cached copy is finished before the records are cleared, so what the log, the
        // reports and the request list hold afterwards comes from the refresh.
        awaitTask(service->initialize());
        log.clear();
        reported.clear();
        server.clearRequests();

        refresh(*service);

        // Works on a copy of the text, after `arrange`, so `%1` becomes the address this row
        // really used, such as the start of a redirect chain.
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("{d}"), config.downloadFailedMessage)
                .replace(QStringLiteral("%1"), config.manifestUrl);
        };
        const PdfDownloadSnapshot& snapshot = service->snapshot();
        EXPECT_EQ(snapshot.failure, fault.failure);
        EXPECT_EQ(snapshot.errorMessage, expand(fault.message));
        // A failure must also end the progress display: neither flag stays set, and the byte
        // counts go back to 0 and to none.
        EXPECT_FALSE(snapshot.isCheckingForUpdates);
        EXPECT_FALSE(snapshot.isDownloading);
        EXPECT_EQ(snapshot.downloadedBytes, 0);
        EXPECT_FALSE(snapshot.totalBytes.has_value());
        EXPECT_TRUE(snapshot.hasCachedPdf);
        EXPECT_EQ(snapshot.cachedFilePath, pdfPath());
        // The snapshot could still claim a copy that is gone or changed, so the stored copy itself
        // is compared with the one from `SetUp`.
        EXPECT_EQ(cachedCopy(), previous);
        EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();

        // Guards the next check: `last()` must not be called on an empty list.
        ASSERT_FALSE(log.isEmpty());
        // The refresh's own error comes after the lines on single attempts, so it must be the last
        // one. Only its start is compared, since rows such as `connection failed: ` leave out the
        // detail that follows.
        EXPECT_TRUE(log.last().startsWith(errorPrefix + expand(fault.lastLine)))
            << log.last().toStdString();
        if (!fault.alsoLogged.isEmpty()) {
            EXPECT_FALSE(log.filter(expand(fault.alsoLogged)).isEmpty())
                << log.join('\n').toStdString();
        }
        // Counts the attempts from two sides: what the server saw here, and what the service
        // logged in the next check.
        EXPECT_EQ(server.requestCount(pdfRoute), fault.pdfRequests);
        EXPECT_EQ(log.filter(QStringLiteral("download attempt ")).size(), fault.pdfRequests);
        // Failures of the other kinds are only logged, while `unknown` also goes to the error
        // reporter, once. In the table that is the manifest that is not UTF-8.
        EXPECT_EQ(reported.size(), fault.failure == PdfDownloadFailure::unknown ? 1 : 0);
        if (fault.failure == PdfDownloadFailure::unknown && !reported.isEmpty()) {
            EXPECT_TRUE(reported.first().endsWith(
                QStringLiteral("(while refreshing Brindlebook PDF cache)")));
        }
    }
    setErrorReporter(previousReporter);
    // Nothing ever reached the plain-http companion.
    for (const HttpTestRequest& request : server.requests())
        EXPECT_TRUE(request.secure);
}

// The passing side of the limits above: five redirects, the highest number followed, and a slow
// body sent in chunks. Each route must replace version 1 by version 2, both the file and its
// preference.
TEST_F(PdfDownloadFaults, RedirectsUpToFiveAndChunkedBodiesPass)
{
    struct Route
    {
        const char* name;
        std::function<void(PdfDownloadFaults&)> arrange;
    };
    const Route routes[] = {
        {"five redirects for the manifest",
            [](auto& f) {
                f.server.setRedirectChain(
                    QStringLiteral("/r"), 5, f.server.url(QStringLiteral("/real-manifest")));
                f.server.setResponse(QStringLiteral("/real-manifest"),
                    HttpTestResponse::json(f.nextManifest.toJsonText().toUtf8()));
                f.config.manifestUrl = f.server.url(QStringLiteral("/r")).toString();
            }},
        {"five redirects for the PDF",
            [](auto& f) {
                f.server.setRedirectChain(pdfRoute, 5, f.server.url(QStringLiteral("/real.pdf")));
                f.server.setResponse(QStringLiteral("/real.pdf"),
                    HttpTestResponse::withBody(f.next, "application/pdf"));
            }},
        {"chunked, slow PDF",
            [](auto& f) {
                HttpTestResponse chunked = HttpTestResponse::withBody(f.next, "application/pdf");
                // A chunked response announces no length, so the transfer coding marks the end of
                // the body. 40,000 bytes in pieces of 4096 make 10 pieces, the last with 3136
                // bytes, and about 50 ms of delays.
                chunked.chunked = true;
                chunked.pieceSize = 4096;
                chunked.pieceDelay = std::chrono::milliseconds(5);
                f.servePdf(chunked);
            }},
    };
    const PdfDocumentConfig original = config;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        config = original;
        // Every case starts from the first version again, so the second one downloads.
        publish(makePdfBytes(40'000, 1), QStringLiteral("1"));
        // Needed as well as `publish`, which changes what the server offers and not the files in
        // the cache.
        refresh(*makeService());
        serveManifest(nextManifest);
        servePdfBytes(next);
        // Comes after the two plain responses, because it may overwrite one of them.
        route.arrange(*this);
        auto service = makeService();
        refresh(*service);
        // GoogleTest evaluates the streamed text just when the check fails, so `errorMessage` is
        // read only if a failure is set.
        EXPECT_FALSE(service->snapshot().failure.has_value())
            << service->snapshot().errorMessage->toStdString();
        EXPECT_EQ(readAll(pdfPath()), next);
        EXPECT_EQ(storedPreference(), nextManifest.toJsonText());
    }
}
