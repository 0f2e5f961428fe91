/*
 * Drives a PdfDownloadService against a local HTTPS server and checks what it leaves on disk, in
 * the preferences, in its snapshot and in the log. A typical case publishes a PDF with its
 * manifest, awaits initialize() or refresh(), then compares the PDF, the sidecar and the stored
 * preference with what was published. Several cases build a second service over the same temporary
 * home to see which records a later start accepts. The fixture's server, config, preferences and
 * log are shared by the services within one case, so request counts and log lines add up across
 * them until cleared.
 */
#include "app/documents/pdf_download_cache.h"
#include "pdf_download_service_fixture.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QUrlQuery>
#include <sys/stat.h>

using namespace veloran;
using namespace veloran::test;

namespace {

// Both routes must stay equal to the paths that SetUp() puts into the config and publish() serves.
// Otherwise requestCount() would count a path nobody asks for, and replaced responses would never
// be sent.
const QString pdfRoute = QStringLiteral("/documents/brindlebook.pdf");
const QString manifestRoute = QStringLiteral("/documents/brindlebook.manifest.json");

} // namespace

TEST_F(PdfDownloadServiceFixture, FirstDownloadWritesTheCopyTheSidecarAndThePreference)
{
    // The size reappears as the literal 300000 in the expected manifest text below, so the two
    // have to change together.
    const QByteArray pdf = makePdfBytes(300'000);
    const PdfDownloadManifest manifest = publish(pdf, QStringLiteral("2024.1"));
    auto service = makeService();
    awaitTask(service->initialize());
    EXPECT_FALSE(service->snapshot().hasCachedPdf);

    refresh(*service);

    // Sidecar and preference are compared as exact text, which pins the key order and the absence
    // of spaces, not just the values.
    const QString expectedText
        = QStringLiteral(R"({"version":"2024.1","sha256":"%1","size":300000})")
              .arg(manifest.sha256);
    EXPECT_EQ(readAll(pdfPath()), pdf);
    EXPECT_EQ(readAll(sidecarPath()), expectedText.toUtf8());
    EXPECT_EQ(storedPreference(), expectedText);
    EXPECT_TRUE(temporaryFiles().isEmpty());

    const PdfDownloadSnapshot& snapshot = service->snapshot();
    EXPECT_TRUE(snapshot.hasCachedPdf);
    EXPECT_EQ(snapshot.cachedFilePath, pdfPath());
    EXPECT_FALSE(snapshot.isCheckingForUpdates);
    EXPECT_FALSE(snapshot.isDownloading);
    EXPECT_FALSE(snapshot.failure.has_value());
    // Progress belongs to a running download: once it has finished, the byte count is back at 0
    // and the total is unset.
    EXPECT_EQ(snapshot.downloadedBytes, 0);
    EXPECT_FALSE(snapshot.totalBytes.has_value());

    // One manifest request, one PDF request with "v" = the first 16 digits of the checksum.
    ASSERT_EQ(server.requests().size(), 2);
    // Indexing is sound only because the ASSERT above ends the test unless there are exactly two
    // requests. The order matters too: the manifest comes first, since its checksum supplies the
    // "v" value.
    const HttpTestRequest& pdfRequest = server.requests()[1];
    EXPECT_EQ(pdfRequest.path(), pdfRoute);
    EXPECT_EQ(QUrlQuery(pdfRequest.url()).queryItems(),
        (QList<std::pair<QString, QString>> {{QStringLiteral("v"), manifest.sha256.left(16)}}));
    for (const HttpTestRequest& request : server.requests())
        EXPECT_EQ(request.header("accept"), QByteArray("application/json, */*"));

    // The whole log is compared, so any extra printed line, such as one about a failed attempt,
    // fails the test as well.
    EXPECT_EQ(log,
        (QStringList {
            QStringLiteral("[PdfDownload] Downloading brindlebook.pdf from %1?v=%2")
                .arg(config.pdfUrl, manifest.sha256.left(16)),
            QStringLiteral("[PdfDownload] Saving brindlebook.pdf into %1").arg(cacheDirectory()),
        }));

    // A new run trusts what this one recorded.
    auto nextRun = makeService();
    awaitTask(nextRun->initialize());
    EXPECT_TRUE(nextRun->snapshot().hasCachedPdf);
    EXPECT_EQ(nextRun->snapshot().cachedFilePath, pdfPath());
}

TEST_F(PdfDownloadServiceFixture, UnchangedManifestSkipsTheDownloadAndAChangedOneReplacesTheCopy)
{
    const QByteArray first = makePdfBytes(200'000, 1);
    publish(first, QStringLiteral("1"));
    auto service = makeService();
    refresh(*service);
    ASSERT_TRUE(service->snapshot().hasCachedPdf);

    // Starts the counts at zero, so that the 1 and 0 expected below belong to the second refresh
    // alone.
    server.clearRequests();
    refresh(*service);
    EXPECT_EQ(server.requestCount(manifestRoute), 1);
    EXPECT_EQ(server.requestCount(pdfRoute), 0);
    EXPECT_EQ(readAll(pdfPath()), first);

    // The same bytes under a new version label still count as a new version.
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(pdfPath()).constData(), &before), 0);
    // Opened before the replacement and read only after it. The handle keeps the old file's data
    // alive even when its name points to another file.
    QFile openOld(pdfPath());
    ASSERT_TRUE(openOld.open(QIODevice::ReadOnly));
    const QByteArray second = makePdfBytes(250'000, 2);
    const PdfDownloadManifest secondManifest = publish(second, QStringLiteral("2"));
    // While the new version arrives slowly, the old copy stays shown and whole.
    HttpTestResponse slow = HttpTestResponse::withBody(second, "application/pdf");
    // 250,000 bytes in pieces of 25,000 make ten pieces, 20 ms apart, which gives the service time
    // to report states in the middle of the download.
    slow.pieceSize = 25'000;
    slow.pieceDelay = std::chrono::milliseconds(20);
    // Has to follow publish(), which sets an undelayed response on the same route.
    server.setResponse(pdfRoute, slow);
    std::vector<PdfDownloadSnapshot> seen;
    // Stores a copy of the snapshot at each signal, so the loop below can check the states during
    // the refresh and not just the last one.
    QObject::connect(service.get(), &PdfDownloadService::changed, service.get(),
        [&] { seen.push_back(service->snapshot()); });
    server.clearRequests();
    refresh(*service);

    EXPECT_EQ(server.requestCount(pdfRoute), 1);
    for (const PdfDownloadSnapshot& snapshot : seen) {
        EXPECT_TRUE(snapshot.hasCachedPdf);
        EXPECT_EQ(snapshot.cachedFilePath, pdfPath());
    }
    EXPECT_EQ(readAll(pdfPath()), second);
    EXPECT_EQ(storedPreference(), secondManifest.toJsonText());
    EXPECT_EQ(readAll(sidecarPath()), secondManifest.toJsonText().toUtf8());
    // Renamed over, not rewritten: a reader of the old file still has the old bytes.
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(pdfPath()).constData(), &after), 0);
    // The inode number identifies the file behind the name. As openOld still holds the old file,
    // its number cannot have been given to the new one, so different numbers do prove a
    // replacement.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(openOld.readAll(), first);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(PdfDownloadServiceFixture, TamperedCacheIsNotTrustedAtInitialize)
{
    const QByteArray pdf = makePdfBytes(50'000);
    const PdfDownloadManifest manifest = publish(pdf, QStringLiteral("7"));
    {
        auto service = makeService();
        refresh(*service);
        ASSERT_TRUE(service->snapshot().hasCachedPdf);
    }
    // Taken through storedPreference(), which flushes the store first, so the preference read from
    // disk is the one the service recorded. The loop below dereferences it to restore it.
    const CachedCopy good = cachedCopy();
    // Another version's record: the file does not match it.
    const PdfDownloadManifest otherVersion
        = manifestFor(makePdfBytes(50'000, 2), QStringLiteral("8"));

    struct Case
    {
        const char* name;
        std::function<void()> tamper;
    };
    // Truncation makes the new bytes the entire content, even when they are shorter than the old.
    // ASSERT_TRUE returns from the lambda only, not from the test that calls it.
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const Case cases[] = {
        {"one byte of the file changed",
            [&] {
                QByteArray changed = good.pdf;
                // Flips the lowest bit of one byte well past the nine-byte PDF header. Size and
                // header stay right, so only the checksum can tell the difference.
                changed[1000] = static_cast<char>(changed[1000] ^ 0x01);
                writeFile(pdfPath(), changed);
            }},
        {"file one byte short", [&] { writeFile(pdfPath(), good.pdf.chopped(1)); }},
        {"file missing", [&] { QFile::remove(pdfPath()); }},
        {"sidecar missing", [&] { QFile::remove(sidecarPath()); }},
        {"sidecar of another version",
            [&] { writeFile(sidecarPath(), otherVersion.toJsonText().toUtf8()); }},
        {"sidecar not JSON", [&] { writeFile(sidecarPath(), "{\"version\":"); }},
        {"sidecar with a fractional size",
            [&] {
                // Version and checksum are the good ones and 50000.0 equals the real size, so the
                // number's fractional notation is the sole reason for refusal.
                writeFile(sidecarPath(),
                    QStringLiteral(R"({"version":"7","sha256":"%1","size":50000.0})")
                        .arg(manifest.sha256)
                        .toUtf8());
            }},
        {"sidecar missing, a staged one of another version",
            [&] {
                // The preference still holds the good manifest here, as it does when the sidecar
                // is simply missing. Neither it nor a staged record with a different checksum may
                // stand in for the sidecar.
                QFile::remove(sidecarPath());
                writeFile(
                    sidecarPath() + QStringLiteral(".next"), otherVersion.toJsonText().toUtf8());
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores all three records so that each case differs from a good cache by its own change
        // alone. A ".next" file is not reset, and only the last case writes one.
        writeFile(pdfPath(), good.pdf);
        writeFile(sidecarPath(), good.sidecar);
        preferences->setString(config.manifestPreferenceKey, *good.preference);
        c.tamper();
        auto service = makeService();
        awaitTask(service->initialize());
        EXPECT_FALSE(service->snapshot().hasCachedPdf);
        EXPECT_FALSE(service->snapshot().cachedFilePath.has_value());
    }
}

TEST_F(PdfDownloadServiceFixture, InitializeRemovesOnlyThisDocumentsStaleTemporaryFiles)
{
    // No service has run yet in this home, so the test creates the cache folder itself.
    ASSERT_TRUE(QDir().mkpath(cacheDirectory()));
    const QStringList stale {QStringLiteral("brindlebook.download.1700000000000000.tmp"),
        QStringLiteral("brindlebook.manifest.download.1700000000000001.tmp")};
    // Each name misses the pattern in one way: another document's base name, a non-numeric part
    // where the digits belong, and a file that is not a ".tmp" at all.
    const QStringList kept {QStringLiteral("user_manual.download.1700000000000000.tmp"),
        QStringLiteral("brindlebook.download.notanumber.tmp"), QStringLiteral("notes.txt")};
    for (const QString& name : stale + kept) {
        QFile file(QDir(cacheDirectory()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto service = makeService();
    awaitTask(service->initialize());
    QStringList left = QDir(cacheDirectory()).entryList(QDir::Files);
    // Both lists are sorted the same way, because the directory listing's order need not match the
    // order in which the names were written.
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(PdfDownloadServiceFixture, OfflineStartKeepsTheCachedCopyAndReportsNoConnection)
{
    const QByteArray pdf = makePdfBytes(40'000);
    publish(pdf, QStringLiteral("1"));
    {
        auto service = makeService();
        refresh(*service);
    }
    // Nothing listens on the download server's port any more.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Its number has to be read before close(), after
    // which connections to it find no listener.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    config.manifestUrl
        = QStringLiteral("https://127.0.0.1:%1/documents/brindlebook.manifest.json").arg(deadPort);

    auto service = makeService();
    awaitTask(service->initialize());
    EXPECT_TRUE(service->snapshot().hasCachedPdf);
    EXPECT_EQ(service->snapshot().cachedFilePath, pdfPath());

    refresh(*service);
    const PdfDownloadSnapshot& snapshot = service->snapshot();
    // A failure and a cached copy are reported side by side: losing the connection sets the error
    // but must not withdraw the path.
    EXPECT_EQ(snapshot.failure, PdfDownloadFailure::noConnection);
    EXPECT_EQ(snapshot.errorMessage, config.downloadFailedMessage);
    EXPECT_TRUE(snapshot.hasCachedPdf);
    EXPECT_EQ(snapshot.cachedFilePath, pdfPath());
    EXPECT_EQ(readAll(pdfPath()), pdf);
    ASSERT_EQ(linesContaining(QStringLiteral("connection failed: ")).size(), 1);
}

TEST_F(PdfDownloadServiceFixture, ProgressMovesInWholePercentsAndARetryStartsAtZero)
{
    // With 200 bytes, one percent is exactly 2 bytes and the stall at 100 bytes falls at 50
    // percent, which keeps the expected counts easy to follow.
    const QByteArray pdf = makePdfBytes(200);
    publish(pdf, QStringLiteral("1"));
    // The first attempt stalls after half the body; the second sends it a byte at a time.
    int attempts = 0;
    // Replaces the fixed PDF response from publish(), because the answer has to depend on the
    // attempt. The manifest response stays as published.
    server.setHandler(pdfRoute, [&](const HttpTestRequest&) {
        HttpTestResponse response = HttpTestResponse::withBody(pdf, "application/pdf");
        response.pieceSize = 1;
        response.pieceDelay = std::chrono::milliseconds(2);
        if (++attempts == 1)
            response.stallAfterBytes = 100;
        return response;
    });
    PdfDownloadService::Options impatient = options();
    // The stalled attempt ends only by time-out, so the shorter limit saves waiting. The second
    // attempt's 200 pieces at 2 ms need roughly 400 ms, well below it.
    impatient.requestTimeout = stallTimeout;
    auto service = makeService(impatient);
    std::vector<qint64> progress;
    QObject::connect(service.get(), &PdfDownloadService::changed, service.get(), [&] {
        const PdfDownloadSnapshot& snapshot = service->snapshot();
        // Signals that leave the byte count unchanged are skipped. Without this, a repeated count
        // would break the strict increase checked below.
        if (snapshot.isDownloading
            && (progress.empty() || progress.back() != snapshot.downloadedBytes))
            progress.push_back(snapshot.downloadedBytes);
    });
    refresh(*service);

    ASSERT_EQ(attempts, 2);
    ASSERT_TRUE(service->snapshot().hasCachedPdf);
    // The first entry is the first attempt's own 0, so the search starts after it. In a sequence
    // such as 0, 2, ..., 100, 0, 2, ..., 200 it finds the second 0.
    const auto restart = std::find(progress.begin() + 1, progress.end(), 0);
    ASSERT_NE(restart, progress.end()) << "the second attempt did not start again at 0";
    // Bytes arrive in whatever pieces the connection delivers; listeners hear of at most one
    // count per whole percent (with single bytes: 2, 4, 6, ...).
    const auto percent = [](qint64 bytes) { return bytes * 100 / 200; };
    // Integer division turns both 2 and 3 bytes into 1 percent, so 3 reported after 2 would fail.
    // The restart is exempt, as it drops from about 50 percent to 0.
    for (auto it = progress.begin() + 1; it != progress.end(); ++it) {
        if (it != restart) {
            EXPECT_GT(percent(*it), percent(*(it - 1))) << *(it - 1) << " then " << *it;
        }
    }
    EXPECT_EQ(progress.back(), 200);
    EXPECT_EQ(linesContaining(
                  QStringLiteral(
                      "download attempt 1 failed: Brindlebook download timed out. Please retry."))
                  .size(),
        1);
}

TEST_F(PdfDownloadServiceFixture, ASecondRefreshRequestJoinsTheRunningOne)
{
    const QByteArray pdf = makePdfBytes(20'000);
    publish(pdf, QStringLiteral("1"));
    HttpTestResponse slowManifest
        = HttpTestResponse::json(manifestFor(pdf, QStringLiteral("1")).toJsonText().toUtf8());
    // Holding back the response head keeps the first refresh unfinished while the second call is
    // made.
    slowManifest.headDelay = std::chrono::milliseconds(100);
    server.setResponse(manifestRoute, slowManifest);
    auto service = makeService();

    int finished = 0;
    service->refreshInBackground().then([&] { ++finished; });
    // Checked without waiting in between: the refreshing state must already be set when
    // refreshInBackground() returns.
    EXPECT_TRUE(service->isRefreshing());
    EXPECT_TRUE(service->snapshot().isCheckingForUpdates);
    service->refreshInBackground().then([&] { ++finished; });
    // Both callers must see their task complete, although the counts below show that only one set
    // of requests was sent.
    ASSERT_TRUE(waitFor([&] { return finished == 2; }, 10000));
    EXPECT_EQ(server.requestCount(manifestRoute), 1);
    EXPECT_EQ(server.requestCount(pdfRoute), 1);
    EXPECT_FALSE(service->isRefreshing());

    // Joining applies only to a refresh that is still running; a call made after it has finished
    // asks for the manifest again.
    refresh(*service);
    EXPECT_EQ(server.requestCount(manifestRoute), 2);
}

// The settings are only a copy of the sidecar: settings that refuse to record the manifest
// never cost a verified download, now or at the next start.
TEST_F(PdfDownloadServiceFixture, ARefusedPreferenceStillKeepsTheNewCopy)
{
    publish(makePdfBytes(30'000, 1), QStringLiteral("1"));
    auto service = makeService();
    refresh(*service);

    PdfDownloadService::Options refusing = options();
    // Stands in for settings that reject every write, while the sidecar is still written normally.
    refusing.manifestWriter = [](const QString&, const QString&) { return false; };
    auto refused = makeService(refusing);
    awaitTask(refused->initialize());
    const QByteArray newPdf = makePdfBytes(30'000, 2);
    const PdfDownloadManifest newManifest = publish(newPdf, QStringLiteral("2"));
    refresh(*refused);

    const PdfDownloadSnapshot& snapshot = refused->snapshot();
    EXPECT_FALSE(snapshot.failure.has_value())
        << snapshot.errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(snapshot.hasCachedPdf);
    EXPECT_EQ(snapshot.cachedFilePath, pdfPath());
    EXPECT_EQ(readAll(pdfPath()), newPdf);
    EXPECT_EQ(readAll(sidecarPath()), newManifest.toJsonText().toUtf8());
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(linesContaining(QStringLiteral("the settings did not take the manifest")).size(), 1);

    // The next start trusts it and downloads nothing.
    auto restarted = makeService(refusing);
    awaitTask(restarted->initialize());
    EXPECT_TRUE(restarted->snapshot().hasCachedPdf);
    refresh(*restarted);
    // The requests were never cleared, so 2 is the total for the whole test: one download for each
    // version and none by the restarted service.
    EXPECT_EQ(server.requestCount(pdfRoute), 2);
    EXPECT_FALSE(restarted->snapshot().failure.has_value());
}

// Files staged on another file system cannot be renamed into the cache: the two commit steps
// that can fail after a verified download.
TEST_F(PdfDownloadServiceFixture, FailedCommitStepsNeverLeaveAPathToAWrongFile)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/veloran-test-XXXXXX"));
    struct stat here
    {
    }, there {};
    // Different device numbers mean different file systems, between which a rename fails. If both
    // folders share one, the failure cannot be provoked and the test is skipped.
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(home.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0
        || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";
    }
    publish(makePdfBytes(30'000, 1), QStringLiteral("1"));
    {
        auto service = makeService();
        refresh(*service);
    }
    const CachedCopy previous = cachedCopy();
    publish(makePdfBytes(30'000, 2), QStringLiteral("2"));

    const auto stagingFor = [&](const QString& movedBase) {
        PdfDownloadService::Options staged = options();
        // Only the file with the chosen base name is staged elsewhere; others go to the usual
        // folder. Both values are captured by copy because the factory runs after stagingFor() has
        // returned.
        staged.temporaryFileFactory = [movedBase, away = elsewhere.path()](
                                          const QString& folder, const QString& base) {
            return pdf_download_cache::createTemporaryFile(base == movedBase ? away : folder, base);
        };
        return staged;
    };
    // A folder that took the sidecar's name once the PDF was in place: the last rename fails.
    const auto sidecarBlockedAfterFile = [&] {
        PdfDownloadService::Options blocked = options();
        blocked.commitStepObserver = [&](PdfDownloadCommitStep step) {
            if (step != PdfDownloadCommitStep::fileReplaced)
                return;
            // The old sidecar file has to go before a folder can take its name. A file cannot be
            // renamed over a folder, and the "inside" entry keeps that folder from being removed
            // as an empty one.
            QFile::remove(sidecarPath());
            QDir().mkpath(sidecarPath() + QStringLiteral("/inside"));
        };
        return blocked;
    };

    {
        SCOPED_TRACE(
            "the PDF cannot be moved: every attempt fails, the old copy and its records stay");
        auto service = makeService(stagingFor(QStringLiteral("brindlebook")));
        awaitTask(service->initialize());
        refresh(*service);
        EXPECT_EQ(service->snapshot().failure, PdfDownloadFailure::storage);
        EXPECT_EQ(service->snapshot().errorMessage,
            QStringLiteral("Brindlebook could not be saved locally. Please retry."));
        EXPECT_TRUE(service->snapshot().hasCachedPdf);
        EXPECT_EQ(service->snapshot().cachedFilePath, pdfPath());
        // Compares PDF, sidecar and preference together, so an update to just one of them would
        // show.
        EXPECT_EQ(cachedCopy(), previous);
        EXPECT_EQ(linesContaining(QStringLiteral("download attempt 3 failed")).size(), 1);
    }
    {
        SCOPED_TRACE("the sidecar cannot be moved after the PDF was: nothing is trusted any more");
        log.clear();
        // Relies on the block above having left version 1 intact, so this service starts with a
        // good copy and has something to lose.
        auto service = makeService(sidecarBlockedAfterFile());
        awaitTask(service->initialize());
        refresh(*service);
        EXPECT_EQ(service->snapshot().failure, PdfDownloadFailure::storage);
        EXPECT_EQ(service->snapshot().errorMessage,
            QStringLiteral("Could not persist Brindlebook PDF manifest."));
        EXPECT_FALSE(service->snapshot().hasCachedPdf);
        EXPECT_FALSE(service->snapshot().cachedFilePath.has_value());
        // By now the PDF is version 2 but no sidecar vouches for it, so the file, the staged
        // record and the preference must all go.
        EXPECT_FALSE(QFile::exists(pdfPath()));
        // Tests isFile() rather than existence, because the blocking folder may still occupy the
        // sidecar's name.
        EXPECT_FALSE(QFileInfo(sidecarPath()).isFile());
        EXPECT_FALSE(QFile::exists(sidecarPath() + QStringLiteral(".next")));
        EXPECT_FALSE(storedPreference().has_value());
        // The attempts in the first block staged their PDFs here, so an empty folder shows that
        // each failed attempt removed its own file.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
    EXPECT_TRUE(temporaryFiles().isEmpty());
}
