/*
 * Tests the page that stands in for the document until its first download succeeds, using a
 * PdfDownloadService that talks to a local test server. A test publishes a file or sets responses,
 * makes the service, builds the page on it and runs a refresh; PageView then reads what the
 * widgets show. Config, options and server responses have to be in place before the step that uses
 * them: options before makeService, responses before refresh. The page follows the service's
 * snapshot, so the tests compare its texts, progress bar and visible view with that snapshot.
 */
#include "app/documents/pdf_download_service_fixture.h"
#include "app/documents/widgets/pdf_download_status_page.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/theme_follower.h"
#include "support/read_only_folder.h"
#include "support/wait.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace veloran;
using namespace veloran::test;

namespace {

// Tests set a response on one of these routes after publish to replace what was published there,
// so the paths have to agree with those the fixture serves.
const QString manifestRoute = QStringLiteral("/documents/brindlebook.manifest.json");
const QString pdfRoute = QStringLiteral("/documents/brindlebook.pdf");

// What the page shows, read from its widgets.
struct PageView
{
    explicit PageView(const QWidget& page)
        : page(page)
    { }
    QWidget* view(const char* name) const { return page.findChild<QWidget*>(QLatin1String(name)); }
    // isVisibleTo asks whether the view would be seen if the page were, so the answer does not
    // depend on the page's own window being on screen.
    bool showsFailure() const { return view("failureView")->isVisibleTo(&page); }
    bool showsPreparing() const { return view("preparingView")->isVisibleTo(&page); }
    QString text(const char* viewName, const char* label) const
    {
        return view(viewName)->findChild<QLabel*>(QLatin1String(label))->text();
    }
    QLabel* sizeLine() const
    {
        return view("preparingView")->findChild<QLabel*>(QStringLiteral("sizeLine"));
    }
    QProgressBar* bar() const
    {
        return page.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    }
    QPushButton* retry() const
    {
        return page.findChild<QPushButton*>(QStringLiteral("retryButton"));
    }
    // QProgressBar turns into a busy indicator without a value when minimum and maximum are both
    // 0.
    bool indeterminate() const { return bar()->minimum() == 0 && bar()->maximum() == 0; }

    // Held by reference: a PageView must not outlive its page. Widgets are looked up again on each
    // call, so one view can be read before and after a refresh.
    const QWidget& page;
};

} // namespace

TEST(FormatDownloadSize, DecimalMegabytes)
{
    // Below 10'000'000 bytes there is one decimal, from there on none. The choice goes by bytes,
    // not by the rounded text: 9'999'999 reads "10.0 MB" and one byte more reads "10 MB". Halves
    // round up, as 2'250'000 to 2.3 and 31'500'000 to 32 show.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0.0 MB"},
        {2'500'000, "2.5 MB"},
        {2'250'000, "2.3 MB"},
        {9'949'999, "9.9 MB"},
        {9'999'999, "10.0 MB"},
        {10'000'000, "10 MB"},
        {31'500'000, "32 MB"},
        {31'499'999, "31 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatDownloadSize(bytes), QString::fromLatin1(text)) << bytes;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PdfDownloadStatusPageTest : public PdfDownloadServiceFixture
{
};

TEST_F(PdfDownloadStatusPageTest, WithoutAServiceOrBeforeTheRefreshItPrepares)
{
    auto service = makeService();
    // The cast gives both list elements the same type, which the range-for's braced list needs. A
    // page without a service and one whose service has not refreshed yet must look the same.
    for (PdfDownloadService* shown : {static_cast<PdfDownloadService*>(nullptr), service.get()}) {
        PdfDownloadStatusPage page(config, shown);
        page.show();
        const PageView view(page);
        EXPECT_TRUE(view.showsPreparing());
        EXPECT_FALSE(view.showsFailure());
        EXPECT_TRUE(view.indeterminate());
        EXPECT_EQ(
            view.text("preparingView", "title"), QStringLiteral("Preparing Brindlebook\u2026"));
        EXPECT_FALSE(view.sizeLine()->isVisibleTo(&page));
        EXPECT_EQ(view.text("preparingView", "explanation"),
            QStringLiteral(
                "Brindlebook will become available after the first download completes."));
    }
}

TEST_F(PdfDownloadStatusPageTest, FollowsTheFirstDownload)
{
    const QByteArray pdf = makePdfBytes(3'000'000);
    publish(pdf, QStringLiteral("1"));
    HttpTestResponse slowManifest
        = HttpTestResponse::json(manifestFor(pdf, QStringLiteral("1")).toJsonText().toUtf8());
    // Holds the manifest back so that the checking phase lasts long enough to be observed before
    // the download starts.
    slowManifest.headDelay = std::chrono::milliseconds(200);
    server.setResponse(manifestRoute, slowManifest);
    HttpTestResponse slowPdf = HttpTestResponse::withBody(pdf, "application/pdf");
    // 3'000'000 bytes in pieces of 150'000 make 20 pieces with a 20 ms pause between them, so the
    // download passes through many partial states.
    slowPdf.pieceSize = 150'000;
    slowPdf.pieceDelay = std::chrono::milliseconds(20);
    server.setResponse(pdfRoute, slowPdf);

    auto service = makeService();
    PdfDownloadStatusPage page(config, service.get());
    page.show();
    const PageView view(page);
    // The expectations in the lambda run only if a matching change arrives. These flags prove that
    // both phases were really seen; without them the test could pass with nothing checked.
    bool sawChecking = false;
    bool sawPartialDownload = false;
    // Qt calls slots in the order they were connected. This one is connected after the page was
    // built and shown, so whatever the page connected by then has already updated the widgets when
    // they are read here.
    QObject::connect(service.get(), &PdfDownloadService::changed, &page, [&] {
        const PdfDownloadSnapshot& snapshot = service->snapshot();
        if (snapshot.isCheckingForUpdates && !snapshot.isDownloading) {
            sawChecking = true;
            EXPECT_EQ(
                view.text("preparingView", "title"), QStringLiteral("Preparing Brindlebook\u2026"));
            EXPECT_TRUE(view.indeterminate());
        }
        if (snapshot.isDownloading) {
            EXPECT_EQ(view.text("preparingView", "title"),
                QStringLiteral("Downloading Brindlebook\u2026"));
            EXPECT_FALSE(view.indeterminate());
            EXPECT_TRUE(view.sizeLine()->isVisibleTo(&page));
            // At 1'500'000 bytes, for example, the line reads "1.5 MB of 3.0 MB".
            EXPECT_EQ(view.sizeLine()->text(),
                formatDownloadSize(snapshot.downloadedBytes) + QStringLiteral(" of 3.0 MB"));
            // Dereferencing needs a known total, which this download has. Half of the bytes gives
            // 0.5, so the bar stands at half of its maximum, rounded to a whole step.
            EXPECT_EQ(
                view.bar()->value(), qRound(*snapshot.downloadProgress() * view.bar()->maximum()));
            if (snapshot.downloadedBytes > 0 && snapshot.downloadedBytes < pdf.size())
                sawPartialDownload = true;
        }
    });
    refresh(*service);
    EXPECT_TRUE(sawChecking);
    EXPECT_TRUE(sawPartialDownload);
    EXPECT_TRUE(service->snapshot().hasCachedPdf);
}

TEST_F(PdfDownloadStatusPageTest, EachFailureKindHasItsOwnText)
{
    // Listening on port 0 lets the system pick a free port. Once the probe is closed nothing
    // listens there, so a connection to it is refused at once instead of timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const QByteArray pdf = makePdfBytes(20'000);

    struct Case
    {
        const char* name;
        std::function<void(PdfDownloadService::Options&)> arrange;
        QString text;
    };
    // Each arrange step breaks one thing: the address, the certificate, the status, the file or
    // the disk. The invalid file is one byte shorter than the one the manifest describes. The last
    // row answers with a JSON string holding the byte 0xFF, which is not valid UTF-8, and ends in
    // the general text.
    const Case cases[] = {
        {"no connection",
            [&](auto&) {
                config.manifestUrl = QStringLiteral("https://127.0.0.1:%1/m.json").arg(closedPort);
            },
            QStringLiteral("Veloran could not connect to the download server. Check your internet "
                           "connection, then retry.")},
        {"certificate",
            [&](auto&) { server.useCertificate(HttpsTestServer::Certificate::foreign); },
            QStringLiteral(
                "The secure connection to the download server could not be verified. Check "
                "that the date and time of this device are correct. On a public Wi-Fi "
                "network, you may need to sign in to the network first.")},
        {"server",
            [&](auto&) { server.setResponse(manifestRoute, HttpTestResponse::withStatus(503)); },
            QStringLiteral("The download server did not respond as expected. Please retry later.")},
        {"invalid file",
            [&](auto&) {
                server.setResponse(
                    pdfRoute, HttpTestResponse::withBody(pdf.chopped(1), "application/pdf"));
            },
            QStringLiteral(
                "The downloaded file was damaged and has been discarded. Please retry.")},
        {"storage",
            [](PdfDownloadService::Options& serviceOptions) {
                // The disk is full.
                serviceOptions.downloadSinkFactory
                    = [](const QString&) -> std::unique_ptr<QIODevice> {
                    // On Linux, writing to /dev/full fails with "no space left". Without a buffer
                    // the error comes up at the write itself rather than at a later flush.
                    auto full = std::make_unique<QFile>(QStringLiteral("/dev/full"));
                    full->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
                    return full;
                };
            },
            QStringLiteral("The document could not be saved on this device. Check that there is "
                           "enough free space, then retry.")},
        {"unknown",
            [&](auto&) { server.setResponse(manifestRoute, HttpTestResponse::json("\"\xff\"")); },
            QStringLiteral("The download failed. Please retry.")},
    };
    const PdfDocumentConfig original = config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows leave their changes in the config, the certificate and the responses, so these are
        // put back first. arrange comes after publish, or its response would be overwritten, and
        // before makeService, which receives the options.
        config = original;
        server.useCertificate(HttpsTestServer::Certificate::trusted);
        publish(pdf, QStringLiteral("1"));
        PdfDownloadService::Options serviceOptions = options();
        c.arrange(serviceOptions);
        const QString& expected = c.text;
        auto service = makeService(serviceOptions);
        PdfDownloadStatusPage page(config, service.get());
        page.show();
        refresh(*service);

        const PageView view(page);
        // Stops here if nothing failed, since the checks below make sense for a failure only and
        // the last one dereferences the error message.
        ASSERT_TRUE(service->snapshot().failure.has_value());
        EXPECT_TRUE(view.showsFailure());
        EXPECT_FALSE(view.showsPreparing());
        EXPECT_EQ(view.text("failureView", "title"),
            QStringLiteral("Brindlebook could not be downloaded"));
        EXPECT_EQ(view.text("failureView", "explanation"), expected);
        EXPECT_TRUE(view.retry()->isVisibleTo(&page));
        EXPECT_TRUE(view.retry()->isEnabled());
        // The kept message is for diagnostics only.
        for (const QLabel* label : page.findChildren<QLabel*>())
            EXPECT_NE(label->text(), *service->snapshot().errorMessage);
    }
}

// A folder that refuses writes is no space problem: the page names the folder, and nothing is
// downloaded that could not be kept, on any Retry.
TEST_F(PdfDownloadStatusPageTest, AReadOnlyDocumentFolderIsNamedAndNothingIsDownloaded)
{
    publish(makePdfBytes(20'000), QStringLiteral("1"));
    const ReadOnlyFolder readOnly(cacheDirectory());
    // Permissions do not bind a privileged user such as root; the test then stops here instead of
    // reporting a misleading result.
    ASSERT_TRUE(readOnly.refusesWrites());
    auto service = makeService();
    PdfDownloadStatusPage page(config, service.get());
    page.show();
    const PageView view(page);
    // The second run repeats the refresh to show that the outcome does not change while the folder
    // stays read-only.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the start's refresh" : "Retry");
        refresh(*service);
        ASSERT_EQ(service->snapshot().failure, PdfDownloadFailure::storage);
        EXPECT_TRUE(view.showsFailure());
        EXPECT_EQ(view.text("failureView", "explanation"),
            QStringLiteral("The document could not be saved on this device: the folder %1 "
                           "cannot be written. Check its permissions, then retry.")
                .arg(QDir::toNativeSeparators(cacheDirectory())));
        // The count is not cleared between the runs, so 0 after the second covers both.
        EXPECT_EQ(server.requestCount(pdfRoute), 0);
    }
}

TEST_F(PdfDownloadStatusPageTest, RetryPressedTwiceStartsOneRefresh)
{
    // The first refresh must fail, because the Retry button belongs to the failure view.
    server.setResponse(manifestRoute, HttpTestResponse::withStatus(500));
    auto service = makeService();
    PdfDownloadStatusPage page(config, service.get());
    page.show();
    refresh(*service);
    const PageView view(page);
    ASSERT_TRUE(view.showsFailure());

    const QByteArray pdf = makePdfBytes(20'000);
    publish(pdf, QStringLiteral("1"));
    // Forgets the manifest request of the failed refresh, so the count of 1 below belongs to the
    // two presses alone.
    server.clearRequests();
    QTest::mouseClick(view.retry(), Qt::LeftButton);
    EXPECT_TRUE(view.showsPreparing()) << "the refresh starts at once";
    view.retry()->click(); // hidden by now; a refresh that runs is joined anyway
    ASSERT_TRUE(waitFor([&] { return !service->isRefreshing(); }, 10000));
    QCoreApplication::processEvents(); // lets both presses' waits end
    EXPECT_EQ(server.requestCount(manifestRoute), 1);
    EXPECT_TRUE(service->snapshot().hasCachedPdf);
}

// The failure's column is as wide as the page allows up to 420, and its symbol takes the error
// colour of the theme in force, again after a light/dark flip.
TEST_F(PdfDownloadStatusPageTest, TheFailureUsesTheWidthAndFollowsTheTheme)
{
    server.setResponse(manifestRoute, HttpTestResponse::withStatus(503));
    auto service = makeService();
    // The window gets a pointer to this local theme. The loop below assigns a new theme to the
    // same object, so the pointer stays valid and an announcement is enough to make widgets read
    // the new colours.
    AppTheme theme = buildAppTheme(Brightness::light);
    QWidget window;
    attachAppTheme(&window, &theme);
    // The window owns the page. It is declared after service and theme, so it is destroyed first
    // and takes the page with it while both still exist.
    auto* page = new PdfDownloadStatusPage(config, service.get(), &window);
    window.resize(900, 700);
    page->resize(900, 700);
    window.show();
    refresh(*service);
    const PageView view(*page);
    ASSERT_TRUE(view.showsFailure());
    // Lets pending layout work finish, as the width is read next.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.view("failureView")->width(), 420);

    auto* icon = view.view("failureView")->findChild<QLabel*>(QStringLiteral("failureIcon"));
    ASSERT_NE(icon, nullptr);
    // The symbol's colour: that of its most opaque pixel.
    const auto symbolColour = [icon] {
        const QImage image = icon->pixmap().toImage();
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
        return strongest.rgb();
    };
    EXPECT_EQ(symbolColour(), theme.colorScheme.error.rgb());
    // The page starts out light, so dark comes first: both steps are then real changes.
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        theme = buildAppTheme(brightness);
        announceAppThemeChange();
        EXPECT_EQ(symbolColour(), theme.colorScheme.error.rgb())
            << (brightness == Brightness::dark ? "dark" : "light");
    }
    // Takes the pointer to the local theme away before the window and the theme go out of scope.
    attachAppTheme(&window, nullptr);
}
