// The development server as the demo runs it: its stand-in documents read as handbooks in
// the real engine, and its release feed answers the application's own release check.
#include "app/release_check/update_check_service.h"
#include "pdfview/qpdf_file.h"
#include "pdfview/qpdf_link_source.h"
#include "platform/compiled_package_info.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/memory_preferences_store.h"
#include "support/requirement.h"
#include "support/wait.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QProcess>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;
using namespace veloran::test;

namespace {

// An absolute path compiled in, so the tests do not depend on the folder they are started from.
const QString script = QStringLiteral(VELORAN_SOURCE_DIR "/tools/dev_server/dev_server.py");

// The server's state (authority, certificate, documents), made once for the file's cases.
class DevServer : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp(). A failure is only remembered here, so that SetUp() can
    // first report a missing tool as an unmet requirement instead of as a failed init.
    static void SetUpTestSuite()
    {
        state = std::make_unique<QTemporaryDir>();
        QProcess init;
        init.setProcessChannelMode(QProcess::MergedChannels);
        init.start(QStringLiteral("python3"),
            {script, QStringLiteral("init"), QStringLiteral("--state-dir"), state->path()});
        // An empty string stands for success. The conditions run in this order because an exit
        // code means something only after a normal exit; otherwise the text collects the script's
        // merged output and Qt's own error.
        initOutput = init.waitForStarted(10000) && init.waitForFinished(300000)
                && init.exitStatus() == QProcess::NormalExit && init.exitCode() == 0
            ? QString()
            : QStringLiteral("dev_server.py init failed: ") + QString::fromUtf8(init.readAll())
                + init.errorString();
    }
    // Deletes the folder when the suite ends instead of leaving it to the destruction of statics
    // at process exit.
    static void TearDownTestSuite() { state.reset(); }

    void SetUp() override
    {
        // The macro returns from SetUp() when a tool is missing; GoogleTest then leaves out the
        // test's body but still calls TearDown().
        for (const char* tool : {"python3", "openssl", "c++"})
            VELORAN_REQUIRE(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
        ASSERT_TRUE(initOutput.isEmpty()) << initOutput.toStdString();
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own kill, so a server may still be running
        // here.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    static QString documentPath(const QString& name)
    {
        return state->filePath(QStringLiteral("documents/") + name);
    }

    // Listening on port 0 lets the system choose a port. The probe closes when the function
    // returns, which frees the number for the server about to be started.
    static quint16 freePort()
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return probe.serverPort();
    }

    // Starts `serve` on a free port; answers its origin.
    QString serve(const QStringList& options)
    {
        const quint16 port = freePort();
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("python3"),
            QStringList {script, QStringLiteral("serve"), QStringLiteral("--state-dir"),
                state->path(), QStringLiteral("--port"), QString::number(port)}
                + options);
        // Collected across reads, because the awaited word may arrive in pieces and a failure
        // should show everything the server printed.
        QByteArray output;
        EXPECT_TRUE(waitFor(
            [&] {
                // The wait also ends when the process does, so a server that fails at startup is
                // reported at once and not after the whole limit.
                output += server.readAll();
                return output.contains("Serving") || server.state() == QProcess::NotRunning;
            },
            waitLimitMs));
        EXPECT_TRUE(output.contains("Serving")) << output.toStdString();
        return QStringLiteral("https://127.0.0.1:%1").arg(port);
    }

    // A plain HTTP GET: the status (0 when none came) and the body.
    static std::pair<int, QByteArray> get(const QString& url)
    {
        QNetworkAccessManager network;
        // Declared after the manager and so destroyed before it. The manager is the reply's parent
        // and would otherwise delete it first, leaving the unique_ptr to delete it again.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }, waitLimitMs)) << url.toStdString();
        return {
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    // Shared by all cases of the suite, while `server` belongs to one case: GoogleTest makes a new
    // fixture object for each.
    static inline std::unique_ptr<QTemporaryDir> state;
    static inline QString initOutput;
    QProcess server;
};

} // namespace

TEST_F(DevServer, TheReleaseFeedAnswersTheReleaseCheck)
{
    const auto package = std::make_shared<CompiledPackageInfo>();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities in this copy of the configuration, so the check accepts the
    // authority made by init without touching the process-wide default.
    ssl.setCaCertificates(QSslCertificate::fromPath(state->filePath(QStringLiteral("ca.pem"))));
    // fromPath() gives an empty list for a missing or unreadable file; stopping here names that
    // cause instead of a later failed connection.
    ASSERT_FALSE(ssl.caCertificates().isEmpty());
    struct Case
    {
        QStringList options;
        bool newer;
    };
    for (const Case& c : {Case {{}, false}, Case {{QStringLiteral("--newer-release")}, true}}) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString origin = serve(c.options);
        // New in each round, so the second check sees nothing that the first one stored.
        MemoryPreferencesStore preferences;
        UpdateCheckService service(preferences, package, UpdateCheckService::networkFetch(ssl),
            QUrl(origin + QStringLiteral("/latest.json")));
        DebugPrintCapture log;
        const std::optional<AppRelease> release
            = awaitTask(service.findNewerRelease(), waitLimitMs);
        const QString lines = log.lines.join('\n');
        // The absence of a release alone would not show that the feed was read, so the log must
        // also be free of a failure line.
        EXPECT_FALSE(lines.contains(QStringLiteral("check failed"))) << lines.toStdString();
        if (c.newer) {
            // Must be an ASSERT, as the next line dereferences the release.
            ASSERT_TRUE(release.has_value()) << lines.toStdString();
            EXPECT_TRUE(release->isNewerThan(package->version(), package->buildNumber()));
            EXPECT_TRUE(lines.contains(QStringLiteral(" is available."))) << lines.toStdString();
        } else {
            EXPECT_FALSE(release.has_value());
            EXPECT_TRUE(lines.contains(QStringLiteral("%1 (%2) is up to date")
                                           .arg(package->version())
                                           .arg(package->buildNumber())))
                << lines.toStdString();
        }
        // Both rounds use the fixture's one QProcess, and QProcess refuses to start while it is
        // still running, so the old server has to be gone before the next serve().
        server.kill();
        server.waitForFinished(5000);
    }
}

TEST_F(DevServer, TheStandInDocumentsReadLikeHandbooks)
{
    struct Case
    {
        QString file;
        int minimumPages;
    };
    for (const Case& c : {Case {QStringLiteral("brindlebook.pdf"), 250},
             Case {QStringLiteral("user-manual.pdf"), 100}}) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = documentPath(c.file);
        QPdfDocument document;
        ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
        EXPECT_GE(document.pageCount(), c.minimumPages);

        // Portrait and landscape pages.
        QSet<QString> sizes;
        for (int page = 0; page < document.pageCount(); ++page) {
            const QSizeF size = document.pagePointSize(page);
            // Each distinct size is one entry: pages of 612x792 and 792x612 points would give two,
            // however many pages have them.
            sizes.insert(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        }
        EXPECT_GE(sizes.size(), 2);

        // Parts, chapters and sections in the outline.
        QPdfBookmarkModel outline;
        outline.setDocument(&document);
        EXPECT_GE(outline.rowCount(), 5);
        int deepest = 0;
        // A std::function, captured by reference, so that the lambda can call itself. The
        // invisible root has depth 0 and a top-level entry depth 1, so a deepest value of 3 means
        // an entry inside an entry inside a top-level one.
        const std::function<void(const QModelIndex&, int)> walk
            = [&](const QModelIndex& parent, int depth) {
                  deepest = std::max(deepest, depth);
                  for (int row = 0; row < outline.rowCount(parent); ++row)
                      walk(outline.index(row, 0, parent), depth + 1);
              };
        walk({}, 0);
        EXPECT_GE(deepest, 3);

        // The contents page's entries lead into the document; body pages have links too.
        QFile opened(path);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        // The file is declared before the link source and therefore stays open as long as `links`
        // lives.
        QpdfLinkSource links(QpdfFile::parse(opened.handle(), path.toStdString()));
        const QList<PdfLink> contents = links.linksOfPage(1);
        EXPECT_GE(contents.size(), 20);
        for (const PdfLink& link : contents) {
            ASSERT_TRUE(link.dest.has_value());
            // The upper bound is inclusive: in a document of 250 pages, destinations 3 to 250
            // pass.
            EXPECT_GT(link.dest->pageNumber, 2);
            EXPECT_LE(link.dest->pageNumber, document.pageCount());
        }
        EXPECT_FALSE(links.linksOfPage(document.pageCount() / 2).isEmpty());

        // Pages of running text to search.
        const int middle = document.pageCount() / 2;
        // Counted in UTF-16 units; for a document of 100 pages this is the page at index 50.
        EXPECT_GE(document.getAllText(middle).text().size(), 1000);

        // The title page's picture: a colourful area, not only text.
        const QImage title = document.render(0, QSize(306, 396));
        // The picture has 306 x 396 = 121176 pixels, so the 5000 asked for below are about 4
        // percent of it. Saturation runs from 0 to 255 and is 0 for black, white and grey, so
        // plain text adds nothing, while a pixel of (200, 150, 100) has about 127 and counts.
        int coloured = 0;
        for (int y = 0; y < title.height(); ++y) {
            for (int x = 0; x < title.width(); ++x)
                coloured += title.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
        }
        EXPECT_GT(coloured, 5000);

        // Published with a manifest of the same size.
        QFile manifest(state->filePath(QStringLiteral("documents/%1.manifest.json")
                                           .arg(QFileInfo(c.file).completeBaseName())));
        // For brindlebook.pdf the name is brindlebook.manifest.json, in the same folder as the
        // document.
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        // Compared as raw bytes, so the manifest has to be written without a space after the
        // colon.
        EXPECT_TRUE(manifest.readAll().contains(
            QStringLiteral("\"size\":%1").arg(QFileInfo(path).size()).toUtf8()));
    }
}

// The demo's stand-in web pages lead only to each other; the test suite's hostile pages are
// served only when asked for, and then only by their address.
TEST_F(DevServer, TheStandInPagesShowNothingOfTheHostilePages)
{
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "--hostile-pages" : "the demo's server");
        const QString web = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
        QStringList options {QStringLiteral("--web-port"), web.section(QLatin1Char(':'), 2)};
        if (asked)
            options << QStringLiteral("--hostile-pages");
        // The returned https origin is not needed: the pages come over plain HTTP from the second
        // port, while serve() picks another one for the documents and the feed.
        serve(options);
        for (const char* page :
            {"lumenhall", "lumenhall-classroom", "orvanta", "quorvel", "tavelline", "assistant"}) {
            const auto [status, body]
                = get(web + QStringLiteral("/web/%1.html").arg(QLatin1String(page)));
            EXPECT_EQ(status, 200) << page;
            EXPECT_TRUE(body.contains("href=\"/web/orvanta.html\"")) << page;
            // Checked in both rounds, so the ordinary pages must not mention the others even when
            // those are being served. Lower-casing catches any spelling with capitals.
            EXPECT_FALSE(body.toLower().contains("hostile")) << page;
        }
        EXPECT_EQ(get(web + QStringLiteral("/web/hostile/index.html")).first, asked ? 200 : 404);
        server.kill();
        server.waitForFinished(5000);
    }
}

// A port that another program holds ends the server at once with a line that names the port and
// why, for either of its two ports, and before a build the same check tells it.
TEST_F(DevServer, ATakenPortIsNamedWithoutATraceback)
{
    // Lives to the end of the test and so keeps the port taken during all the runs below.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString taken = QString::number(holder.serverPort());
    // Chosen while `holder` is listening, so the system cannot hand out the same number twice.
    const QString free = QString::number(freePort());
    struct Case
    {
        QStringList arguments;
        QString what;
    };
    const QString stateDir = state->path();
    // The first case blocks the main port; the other two leave that one free and block only the
    // web port, so the message has to name the right one of the two.
    for (const Case& c : {
             Case {{QStringLiteral("serve"), QStringLiteral("--state-dir"), stateDir,
                       QStringLiteral("--port"), taken},
                 QStringLiteral("the documents and the release feed")},
             Case {{QStringLiteral("serve"), QStringLiteral("--state-dir"), stateDir,
                       QStringLiteral("--port"), free, QStringLiteral("--web-port"), taken},
                 QStringLiteral("the stand-in web pages")},
             Case {{QStringLiteral("check-ports"), QStringLiteral("--port"), free,
                       QStringLiteral("--web-port"), taken},
                 QStringLiteral("the stand-in web pages")},
         }) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("python3"), QStringList {script} + c.arguments);
        // The process is expected to end by itself; one that went on serving would run into this
        // limit and fail the test.
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAll());
        // Python itself exits with 1 after an uncaught exception, so 2 tells a deliberate exit
        // from a crash.
        EXPECT_EQ(process.exitCode(), 2) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("cannot serve %1 on 127.0.0.1:%2: another "
                                                   "program listens on it")
                                        .arg(c.what, taken)))
            << output.toStdString();
        // Python prints tracebacks to standard error, which is in `output` only because the
        // channels are merged.
        EXPECT_FALSE(output.contains(QStringLiteral("Traceback"))) << output.toStdString();
    }
}
