// The records that make a cached copy valid against what can happen to them: a run killed in
// the middle of a commit, settings lost or refusing writes.

#include "app/documents/pdf_download_cache.h"
#include "pdf_download_service_fixture.h"

#include <QDirIterator>
#include <QFileInfo>

using namespace veloran;
using namespace veloran::test;

namespace {

const QString pdfRoute = QStringLiteral("/documents/brindlebook.pdf");

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class PdfDownloadRecords : public PdfDownloadServiceFixture
{
protected:
    // What a next start finds in a home that holds `disk` (a copy of this test's home at some
    // moment): whether the copy is valid, and the records it leaves behind.
    struct NextStart
    {
        bool valid = false;
        QByteArray pdf;
        QByteArray sidecar;
        std::optional<QString> preference;
        bool stagedLeft = false;
    };
    NextStart startFrom(const QString& disk)
    {
        auto store = std::make_unique<JsonFilePreferencesStore>(
            QDir(disk).filePath(QStringLiteral("config/preferences.json")));
        PdfDownloadService::Options startOptions = options();
        startOptions.supportDirectoryProvider
            = [folder = QDir(disk).filePath(QStringLiteral("support"))] { return folder; };
        PdfDownloadService service(*store, config, startOptions);
        awaitTask(service.initialize());
        store->flushNow();
        const QString cache = QDir(disk).filePath(QStringLiteral("support/pdf"));
        return {
            .valid = service.snapshot().hasCachedPdf,
            .pdf = readAll(QDir(cache).filePath(config.pdfFileName)),
            .sidecar = readAll(QDir(cache).filePath(config.manifestFileName)),
            .preference
            = JsonFilePreferencesStore(store->filePath()).getString(config.manifestPreferenceKey),
            .stagedLeft = QFile::exists(QDir(cache).filePath(config.manifestFileName + ".next")),
        };
    }
};

} // namespace

// A kill (or power cut) can stop a commit between any two of its steps. Whatever it leaves,
// the next start trusts a good copy (the old or the new one) and brings its records in line.
TEST_F(PdfDownloadRecords, EveryPointACommitCanStopAtLeavesATrustedCopy)
{
    const QByteArray oldPdf = makePdfBytes(40'000, 1);
    const PdfDownloadManifest oldManifest = publish(oldPdf, QStringLiteral("1"));
    {
        auto first = makeService();
        refresh(*first);
        ASSERT_TRUE(first->snapshot().hasCachedPdf);
        ASSERT_TRUE(preferences->flushNow());
    }
    const QByteArray newPdf = makePdfBytes(40'000, 2);
    const PdfDownloadManifest newManifest = publish(newPdf, QStringLiteral("2"));

    // The disk as a kill at each point would leave it: the settings as far as written then.
    QTemporaryDir moments;
    QStringList points;
    const auto keepDisk = [&](const QString& point) {
        const QString disk = moments.filePath(QString::number(points.size()));
        copyTree(cacheDirectory(), disk + QStringLiteral("/support/pdf"));
        QDir().mkpath(disk + QStringLiteral("/config"));
        QFile::copy(preferencesPath(), disk + QStringLiteral("/config/preferences.json"));
        points.append(point);
    };
    keepDisk(QStringLiteral("before the commit"));
    PdfDownloadService::Options observed = options();
    observed.commitStepObserver = [&](PdfDownloadCommitStep step) {
        keepDisk(QStringLiteral("after step %1").arg(static_cast<int>(step)));
    };
    {
        auto service = makeService(observed);
        refresh(*service);
        ASSERT_TRUE(service->snapshot().hasCachedPdf);
        ASSERT_EQ(readAll(pdfPath()), newPdf);
    }
    ASSERT_EQ(points.size(), 5);
    // The settings a step ahead of the files: the order in which an earlier version committed
    // (preference first), killed right after it.
    {
        const QString disk = moments.filePath(QString::number(points.size()));
        copyTree(moments.filePath(QStringLiteral("0")), disk);
        JsonFilePreferencesStore ahead(disk + QStringLiteral("/config/preferences.json"));
        ahead.setString(config.manifestPreferenceKey, newManifest.toJsonText());
        points.append(QStringLiteral("settings ahead of the files"));
    }

    for (int i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(points[i].toStdString());
        const NextStart next = startFrom(moments.filePath(QString::number(i)));
        EXPECT_TRUE(next.valid);
        ASSERT_TRUE(next.pdf == oldPdf || next.pdf == newPdf);
        const PdfDownloadManifest& kept = next.pdf == oldPdf ? oldManifest : newManifest;
        EXPECT_EQ(next.sidecar, kept.toJsonText().toUtf8());
        EXPECT_EQ(next.preference, kept.toJsonText());
        EXPECT_FALSE(next.stagedLeft);
    }
}

// A damaged settings file is set aside and every setting starts afresh, but the documents on
// disk are still good: their records come back from the files, and nothing is downloaded.
TEST_F(PdfDownloadRecords, ADamagedSettingsFileGivesTheDocumentsBackFromTheirFiles)
{
    const QByteArray pdf = makePdfBytes(30'000, 3);
    const PdfDownloadManifest manifest = publish(pdf, QStringLiteral("3"));
    {
        auto first = makeService();
        refresh(*first);
        ASSERT_TRUE(first->snapshot().hasCachedPdf);
    }
    preferences.reset();
    QTemporaryDir reference;
    copyTree(home.path(), reference.path());

    QByteArray nested(100'000, '[');
    nested.append(QByteArray(100'000, ']'));
    QByteArray large = R"({"big": {"type": "string", "value": ")";
    large.append(QByteArray(2 * 1024 * 1024, 'x'));
    large.append(R"("}})");
    struct Case
    {
        const char* name;
        std::function<void(const QString& path)> damage;
    };
    const Case cases[] = {
        {"cut short",
            [](const QString& path) {
                const QByteArray text = readAll(path);
                writeFile(path, text.left(text.size() / 2));
            }},
        {"random bytes",
            [](const QString& path) { writeFile(path, makePdfBytes(5'000, 9).mid(9)); }},
        {"empty", [](const QString& path) { writeFile(path, QByteArray()); }},
        {"an array", [](const QString& path) { writeFile(path, "[1, 2, 3]"); }},
        {"a folder",
            [](const QString& path) {
                QFile::remove(path);
                QDir().mkpath(path + QStringLiteral("/inside"));
            }},
        {"valid JSON nested 100,000 deep",
            [&](const QString& path) {
                writeFile(path, R"({"deep": {"type": "stringList", "value": )" + nested + "}}");
            }},
        {"valid JSON larger than a settings file can be",
            [&](const QString& path) { writeFile(path, large); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        copyTree(reference.path(), disk.path());
        const QString settings = disk.filePath(QStringLiteral("config/preferences.json"));
        c.damage(settings);

        auto store = std::make_unique<JsonFilePreferencesStore>(settings);
        QStringList notices;
        store->setNoticeHandler([&](const QString& text) { notices.append(text); });
        PdfDownloadService::Options startOptions = options();
        startOptions.supportDirectoryProvider
            = [folder = disk.filePath(QStringLiteral("support"))] { return folder; };
        PdfDownloadService service(*store, config, startOptions);
        awaitTask(service.initialize());
        EXPECT_TRUE(service.snapshot().hasCachedPdf);
        refresh(service);
        EXPECT_TRUE(service.snapshot().hasCachedPdf);
        EXPECT_EQ(server.requestCount(pdfRoute), 1);
        EXPECT_TRUE(store->flushNow());
        EXPECT_EQ(JsonFilePreferencesStore(settings).getString(config.manifestPreferenceKey),
            manifest.toJsonText());

        // Told once, with the place of the old file, which holds what was there.
        ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
        const QStringList aside = QDir(disk.filePath(QStringLiteral("config")))
                                      .entryList({QStringLiteral("preferences.json.corrupt-*")},
                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(notices.first().contains(
            QDir::toNativeSeparators(disk.filePath(QStringLiteral("config/") + aside.first()))))
            << notices.first().toStdString();
    }
}

// Settings that cannot be written cost neither the download nor the next start's copy, and
// the user hears which folder refuses them.
TEST_F(PdfDownloadRecords, SettingsThatCannotBeWrittenKeepTheDownloadedCopy)
{
    const QByteArray pdf = makePdfBytes(30'000, 4);
    publish(pdf, QStringLiteral("4"));
    // A file where the settings folder should be: no write can succeed, even as root.
    preferences.reset();
    writeFile(home.filePath(QStringLiteral("config")), "not a folder");
    preferences = std::make_unique<JsonFilePreferencesStore>(preferencesPath());
    QStringList notices;
    preferences->setNoticeHandler([&](const QString& text) { notices.append(text); });

    auto service = makeService();
    refresh(*service);
    EXPECT_FALSE(service->snapshot().failure.has_value())
        << service->snapshot().errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(service->snapshot().hasCachedPdf);
    EXPECT_EQ(readAll(pdfPath()), pdf);
    EXPECT_FALSE(awaitTask(preferences->flush()));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(),
        QStringLiteral("Settings cannot be saved: the folder %1 cannot be created.")
            .arg(home.filePath(QStringLiteral("config"))));

    // The next start, settings still refusing: the copy is there, nothing is downloaded again.
    preferences = std::make_unique<JsonFilePreferencesStore>(preferencesPath());
    auto next = makeService();
    awaitTask(next->initialize());
    EXPECT_TRUE(next->snapshot().hasCachedPdf);
    refresh(*next);
    EXPECT_TRUE(next->snapshot().hasCachedPdf);
    EXPECT_EQ(server.requestCount(pdfRoute), 1);
}
