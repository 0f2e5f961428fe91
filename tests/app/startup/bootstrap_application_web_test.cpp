/*
 * Runs bootstrapApplication with its steps recorded or kept offline, and checks the order of
 * start-up, the values it hands on, how it fails and what it prints. One trace is shared by
 * reference between the preferences store, the window control and the recording steps, so their
 * entries fall into a single sequence that can be compared as a whole. A test prepares the store
 * and plug-ins, adjusts a BootstrapSteps, awaits the start, and then waits for
 * documentsRefreshed(), since the document refresh goes on after the start has returned. The later
 * tests swap the recorders for a real window and root application, and clear the exit listener
 * when they end.
 */
#include "app/documents/pdf_download_manifest.h"
#include "app/home/widgets/home_page.h"
#include "app/log/debug_print.h"
#include "app/popovers/widgets/anchored_popover.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/release_check/update_check_service.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/shell/widgets/app_shell.h"
#include "app/startup/widgets/bootstrap_application.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/web_view_cover.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_message_host.h"
#include "engine/exit_gate.h"
#include "engine/plugin_registry.h"
#include "platform/display_list.h"
#include "platform/json_file_preferences_store.h"
#include "platform/plugin_keys.h"
#include "platform/screen_display_list.h"
#include "platform/url_opener.h"
#include "platform/widgets/widget_window_control.h"
#include "platform/window_control.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/fake_package_info.h"
#include "support/manual_gate.h"
#include "support/memory_preferences_store.h"
#include "support/posted_calls.h"
#include "support/recording_url_opener.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>
#include <qcoro/qcorotimer.h>

using namespace veloran;
using veloran::test::awaitTask;
using veloran::test::MemoryPreferencesStore;
using veloran::test::RecordingUrlOpener;

namespace {

using Trace = QStringList;

// The window-control plug-in, recording what start-up asks of it.
class RecordingWindowControl : public WindowControl
{
public:
    // Keeps a reference to the trace, so the trace must outlive this object and whatever registry
    // shares it.
    explicit RecordingWindowControl(Trace& trace)
        : m_trace(trace)
    { }

    QCoro::Task<> initialize() override
    {
        m_trace << QStringLiteral("window: initialise");
        co_return;
    }
    // A request without a size is recorded as 0x0, and " centred" is added only when asked for. A
    // request for 1024 by 768 in the centre gives "window: ready 1024x768 centred".
    QCoro::Task<> waitUntilReadyToShow(ShowOptions options) override
    {
        m_trace << QStringLiteral("window: ready %1x%2%3")
                       .arg(options.size ? options.size->width() : 0)
                       .arg(options.size ? options.size->height() : 0)
                       .arg(options.center ? QStringLiteral(" centred") : QString());
        co_return;
    }
    void setSize(const QSizeF&) override { }
    void center() override { }
    void setMinimumSize(const QSizeF& size) override
    {
        m_trace << QStringLiteral("window: minimum %1x%2").arg(size.width()).arg(size.height());
    }
    QRectF bounds() const override { return m_bounds; }
    // Records that bounds were set but not their values. A start that restored a stored placement
    // through this call would therefore add an entry and break the comparison of the whole trace.
    void setBounds(const QRectF& bounds) override
    {
        m_trace << QStringLiteral("window: bounds");
        m_bounds = bounds;
    }
    QPointF position() const override { return m_bounds.topLeft(); }
    QSizeF size() const override { return m_bounds.size(); }
    bool isMaximized() const override { return false; }
    void maximize() override { m_trace << QStringLiteral("window: maximise"); }
    void unmaximize() override { }
    bool isFullScreen() const override { return false; }
    void leaveFullScreen() override { }
    bool isMinimized() const override { return false; }
    void restore() override { }
    void show() override { m_trace << QStringLiteral("window: show"); }
    void focus() override { m_trace << QStringLiteral("window: focus"); }
    void close() override { }
    bool isVisible() const override { return true; }

private:
    Trace& m_trace;
    // The size and position queries all answer from this rectangle. It changes only through
    // setBounds, because setSize and center do nothing here.
    QRectF m_bounds {0, 0, 1024, 768};
};

// A fixed single display, so window placement does not depend on the machine that runs the test.
class OneDisplay : public DisplayList
{
public:
    QList<DisplayInfo> displays() const override
    {
        return {DisplayInfo {
            QStringLiteral("main"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1050), 1}};
    }
    // The optional holds a copy of the entry, so it does not depend on the temporary list.
    std::optional<DisplayInfo> primaryDisplay() const override { return displays().first(); }
};

// An in-memory store that records every read.
class RecordingStore : public MemoryPreferencesStore
{
public:
    explicit RecordingStore(Trace& trace)
        : m_trace(trace)
    { }

    // This and the other overridden reads record the key before they delegate, so a read shows in
    // the trace even when the key holds no value.
    std::optional<bool> getBool(const QString& key) const override
    {
        record(key);
        return MemoryPreferencesStore::getBool(key);
    }
    std::optional<double> getDouble(const QString& key) const override
    {
        record(key);
        return MemoryPreferencesStore::getDouble(key);
    }
    std::optional<QString> getString(const QString& key) const override
    {
        record(key);
        return MemoryPreferencesStore::getString(key);
    }
    std::optional<QStringList> getStringList(const QString& key) const override
    {
        record(key);
        return MemoryPreferencesStore::getStringList(key);
    }

private:
    // Can be const although it appends, because m_trace is a reference and the object it refers to
    // is not part of this one's constness.
    void record(const QString& key) const { m_trace << QStringLiteral("read ") + key; }
    Trace& m_trace;
};

// The co_return makes this a coroutine, so it can stand in for an asynchronous step; it ends
// without ever suspending.
QCoro::Task<> noop()
{
    co_return;
}

// The exception reaches whoever awaits the task, not the caller that creates it. That needs the
// function to be a coroutine, which is the sole purpose of the co_return after the throw.
QCoro::Task<> fail(QString message)
{
    throw std::runtime_error(message.toStdString());
    co_return;
}

// Ends, with `failure` when given, once the test opens `gate`.
QCoro::Task<> whenOpened(test::ManualGate* gate, std::optional<QString> failure)
{
    // Only the pointer to the gate is held, so the gate must outlive the task. The failure is a
    // parameter by value and lives in the coroutine itself until the gate opens.
    co_await gate->wait();
    if (failure)
        throw std::runtime_error(failure->toStdString());
}

// Lets the release check service be built while any actual fetch ends in an exception. The
// co_return that is never reached makes it a coroutine, so the exception travels in the task.
QCoro::Task<QString> neverFetched(const QUrl&)
{
    throw std::runtime_error("no release check in this test");
    co_return QString();
}

// Requests to the download server go to a local port where nobody listens.
PdfDownloadServiceOptions offlineDownloads(const QString& supportDirectory)
{
    // Listening without naming a port lets the system pick a free one. Closing the server again
    // leaves a port number with no listener behind it, so a connection is refused locally instead
    // of depending on a network.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 closedPort = probe.serverPort();
    probe.close();

    PdfDownloadServiceOptions options;
    options.supportDirectoryProvider = [supportDirectory] { return supportDirectory; };
    // Only host and port are replaced; the scheme, the path and the headers of the request stay as
    // the service built them. The port is captured by value because the opener is used after this
    // function has returned.
    const auto opener
        = [closedPort](QNetworkAccessManager& client, const QNetworkRequest& request) {
              QNetworkRequest local(request);
              QUrl url = request.url();
              url.setHost(QStringLiteral("127.0.0.1"));
              url.setPort(closedPort);
              local.setUrl(url);
              return client.get(local);
          };
    options.manifestRequestOpener = opener;
    options.pdfRequestOpener = opener;
    // Shorter than the 10 and 15 second waits for the refresh in the tests that use these options.
    options.requestTimeout = std::chrono::milliseconds(3000);
    return options;
}

// Used for the recorded entries and for the expected ones alike, so the comparison does not hang
// on the wording of a display name.
QString name(const PdfDownloadService& service)
{
    return service.documentConfig().displayName;
}

// Every step that leaves the process or the test's folders replaced by a recorder.
BootstrapSteps recordingSteps(Trace& trace, const QString& supportDirectory)
{
    // The steps keep a reference to the trace, which must therefore outlive them; the refresh
    // entries are added only after the start. The support directory is captured by value, as the
    // steps are moved into the start and may outlast the argument.
    BootstrapSteps steps;
    steps.initializeUiBindings = [&trace] { trace << QStringLiteral("ui"); };
    steps.initializePdfViewer = [&trace] {
        trace << QStringLiteral("pdf component");
        return noop();
    };
    steps.downloadServiceOptions.supportDirectoryProvider
        = [supportDirectory] { return supportDirectory; };
    // Unlike the other recorders, this one goes on to the real initialisation, so the cache in the
    // given support directory really is inspected.
    steps.initializeDownloadService = [&trace](PdfDownloadService& service) {
        trace << QStringLiteral("initialise ") + name(service);
        return service.initialize();
    };
    steps.startLog = [&trace] {
        trace << QStringLiteral("log");
        return noop();
    };
    steps.startStaleSupportArchiveDeletion
        = [&trace] { trace << QStringLiteral("stale archives"); };
    // Nothing is installed here, so tests with these steps have no listener to clear. Tests built
    // on offlineSteps() leave this step at its default and clear the ExitGate listener at their
    // end.
    steps.installExitListener
        = [&trace](PreferencesStore&) { trace << QStringLiteral("exit listener"); };
    steps.makeUpdateCheckService = [&trace](PreferencesStore& preferences,
                                       std::shared_ptr<PackageInfo> info) {
        trace << QStringLiteral("release check");
        return std::make_unique<UpdateCheckService>(preferences, std::move(info), &neverFetched);
    };
    // There is no root application with these steps: the null pointer is accepted, and the start
    // still returns its settings and services.
    steps.startRootApplication
        = [&trace](const MyApp::Config&, const InitialSettings&, const EngineContext&) -> MyApp* {
        trace << QStringLiteral("root application");
        return nullptr;
    };
    // Records the request and ends at once, so documentsRefreshed() becomes true without a
    // download.
    steps.refreshDocument = [&trace](PdfDownloadService& service) {
        trace << QStringLiteral("refresh ") + name(service);
        return noop();
    };
    return steps;
}

// Gives each test its own folder, trace, store and registry. The registry starts with the
// recording plug-ins; tests that need a real window replace it or build another one.
class BootstrapApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(home.isValid());
        store = std::make_shared<RecordingStore>(trace);
        registry.registerPlugin(
            displayListPluginKey, std::shared_ptr<DisplayList>(std::make_shared<OneDisplay>()));
        registry.registerPlugin(
            preferencesStorePluginKey, std::shared_ptr<PreferencesStore>(store));
        registry.registerPlugin(windowControlPluginKey,
            std::shared_ptr<WindowControl>(std::make_shared<RecordingWindowControl>(trace)));
        registry.registerPlugin(urlOpenerPluginKey, std::shared_ptr<UrlOpener>(urlOpener));
    }

    // The context only points at fixture members, so it must not be used beyond the test.
    EngineContext context() { return EngineContext {nullptr, &registry, &root}; }
    // Gives only a path; the folder exists once something creates it, such as
    // writeCachedHandbook().
    QString supportDirectory() const { return home.filePath(QStringLiteral("support")); }

    // A start without network, log or support archives, whose release check never fetches.
    BootstrapSteps offlineSteps() const
    {
        // The steps that are not set here keep their defaults, among them the root application,
        // the exit listener and the refresh. That is why these starts yield a real application and
        // really try to download.
        BootstrapSteps steps;
        steps.downloadServiceOptions = offlineDownloads(supportDirectory());
        steps.startLog = [] { return noop(); };
        steps.startStaleSupportArchiveDeletion = [] {};
        steps.makeUpdateCheckService
            = [](PreferencesStore& preferences, std::shared_ptr<PackageInfo> info) {
                  return std::make_unique<UpdateCheckService>(
                      preferences, std::move(info), &neverFetched);
              };
        return steps;
    }

    // The fixture PDF and its sidecar manifest as the handbook's copy in the cache, as a
    // finished download leaves them; answers the manifest.
    PdfDownloadManifest writeCachedHandbook() const
    {
        const PdfDocumentConfig& handbook = PdfDocumentConfig::handbook();
        QFile fixture(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray pdf = fixture.readAll();
        // The hash and the size come from the very bytes that are written below, so the manifest
        // matches the cached file whatever the fixture PDF contains.
        const PdfDownloadManifest manifest {QStringLiteral("1.0.0"),
            QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()),
            pdf.size()};
        const QDir cache(supportDirectory() + QStringLiteral("/pdf"));
        QDir().mkpath(cache.path());
        QFile pdfFile(cache.filePath(handbook.pdfFileName));
        EXPECT_TRUE(pdfFile.open(QIODevice::WriteOnly));
        pdfFile.write(pdf);
        // Both files are closed when they go out of scope on return, which writes out what is
        // still buffered. A start that follows the call therefore finds them complete.
        QFile sidecar(cache.filePath(handbook.manifestFileName));
        EXPECT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write(manifest.toJsonText().toUtf8());
        return manifest;
    }

    // The trace without the reads of keys that belong to other parts (window placement,
    // document manifests).
    Trace startUpSteps() const
    {
        Trace steps;
        for (const QString& entry : trace) {
            // "read settings.darkMode" stays, and so does "window: show", which is not a read;
            // "read window_state_" entries and reads of any other key outside "settings." are
            // dropped.
            if (entry.startsWith(QLatin1String("read window_state_"))
                || (entry.startsWith(QLatin1String("read "))
                    && !entry.startsWith(QLatin1String("read settings.")))) {
                continue;
            }
            steps << entry;
        }
        return steps;
    }

    // Declared first and so destroyed last: the folder is removed only after the other members are
    // gone.
    QTemporaryDir home;
    // Must stay above the store and the registry, since the recorders they hold refer to it.
    Trace trace;
    std::shared_ptr<RecordingStore> store;
    std::shared_ptr<RecordingUrlOpener> urlOpener = std::make_shared<RecordingUrlOpener>();
    PluginRegistry registry;
    QWidget root;
};

} // namespace

TEST_F(BootstrapApplicationTest, RunsEveryStepInOrderAndHandsTheValuesOn)
{
    // These values all differ from the factory defaults that the first-run test expects. A setting
    // that start-up failed to read would show as its default in the checks below.
    store->setBool(ThemeController::darkModeKey, true);
    store->setString(PdfNavigationSettingsController::defaultTabKey, QStringLiteral("thumbnails"));
    store->setString(PdfNavigationSettingsController::defaultPageDistributionKey,
        QStringLiteral("horizontalSingle"));
    store->setBool(PdfNavigationSettingsController::pageNumberOverlayVisibleKey, false);
    store->setBool(WebResourcesSettingsController::playVideosInFullScreenKey, true);
    store->setBool(ResourcesMenuSettingsController::showOpenLogsFolderKey, true);

    BootstrapSteps steps = recordingSteps(trace, supportDirectory());
    // A copy, so the configuration can be compared with the started application once the start has
    // returned.
    std::optional<MyApp::Config> handedConfig;
    steps.startRootApplication = [&](const MyApp::Config& config, const InitialSettings& settings,
                                     const EngineContext&) -> MyApp* {
        // This replaces the recording step, so it has to add the trace entry itself.
        trace << QStringLiteral("root application");
        // Everything before has happened; the refresh has not started.
        EXPECT_EQ(PdfNavigationSessionState::of(PdfDocumentType::userManual).pageDistribution(),
            PdfPageDistribution::horizontalSingle);
        EXPECT_EQ(PdfNavigationSessionState::of(PdfDocumentType::handbook).tab(),
            PdfNavigationTabId::thumbnails);
        EXPECT_TRUE(settings.playVideosInFullScreen);
        handedConfig = config;
        return nullptr;
    };

    // The start can return before the documents are refreshed, so the two refresh entries are sure
    // to be in the trace only after the wait that follows.
    std::unique_ptr<StartedApplication> started
        = awaitTask(bootstrapApplication(context(), std::move(steps)));
    ASSERT_TRUE(started);
    ASSERT_TRUE(test::waitFor([&] { return started->documentsRefreshed(); }, 5000));

    // Comparing the complete list checks the order and also that nothing extra ran. No placement
    // is stored, so the window is asked for 1024 by 768 in the centre and no "window: bounds"
    // entry appears.
    EXPECT_EQ(startUpSteps(),
        Trace({
            "ui",
            "pdf component",
            "window: initialise",
            "window: ready 1024x768 centred",
            "window: minimum 512x512",
            "window: show",
            "window: focus",
            "read settings.darkMode",
            "read settings.pdfNavigation.defaultTab",
            "read settings.pdfNavigation.defaultPageDistribution",
            "read settings.pdfNavigation.pageNumberOverlayVisible",
            "read settings.webResources.playVideosInFullScreen",
            "read settings.resourcesMenu.showOpenLogsFolder",
            "read settings.keyboardShortcuts",
            "initialise " + name(*started->downloadServices[PdfDocumentType::handbook]),
            "initialise " + name(*started->downloadServices[PdfDocumentType::userManual]),
            "log",
            "stale archives",
            "exit listener",
            "release check",
            "root application",
            "refresh " + name(*started->downloadServices[PdfDocumentType::handbook]),
            "refresh " + name(*started->downloadServices[PdfDocumentType::userManual]),
        }))
        << trace.join('\n').toStdString();

    const InitialSettings& settings = started->settings;
    EXPECT_EQ(settings.themeMode, ThemeMode::dark);
    EXPECT_EQ(settings.defaultTab, PdfNavigationTabId::thumbnails);
    EXPECT_EQ(settings.defaultPageDistribution, PdfPageDistribution::horizontalSingle);
    EXPECT_FALSE(settings.pageNumberOverlayVisible);
    ASSERT_TRUE(handedConfig);
    EXPECT_EQ(handedConfig->preferences, store.get());
    EXPECT_EQ(handedConfig->initialThemeMode, ThemeMode::dark);
    EXPECT_TRUE(handedConfig->initialPlayVideosInFullScreen);
    EXPECT_TRUE(handedConfig->initialShowOpenLogsFolder);
    // The configuration holds plain pointers to services that the started application owns, so it
    // must not be used after that object is gone.
    EXPECT_EQ(handedConfig->downloadServices[PdfDocumentType::handbook],
        started->downloadServices[PdfDocumentType::handbook].get());
    EXPECT_EQ(handedConfig->downloadServices[PdfDocumentType::userManual],
        started->downloadServices[PdfDocumentType::userManual].get());
    EXPECT_EQ(handedConfig->updateCheckService, started->updateCheckService.get());
    // A release's download page goes to the desktop through the platform's opener.
    ASSERT_TRUE(handedConfig->openDownloadPage);
    const QUrl page(QStringLiteral("https://veloran.example/download"));
    EXPECT_TRUE(awaitTask(handedConfig->openDownloadPage(page)));
    EXPECT_EQ(urlOpener->opened, QList<QUrl> {page});
    EXPECT_EQ(started->downloadServices[PdfDocumentType::handbook]->documentConfig().type,
        PdfDocumentType::handbook);
    EXPECT_EQ(started->downloadServices[PdfDocumentType::userManual]->documentConfig().type,
        PdfDocumentType::userManual);
    composeApplicationServices(PluginRegistry(), nullptr);
}

// Each case breaks one step of an otherwise working start. The last entry in the trace then shows
// how far the start came, and neither the root application nor a refresh may follow.
TEST_F(BootstrapApplicationTest, AFailingStepStopsTheSequenceBeforeTheRootApplication)
{
    struct Case
    {
        const char* name;
        std::function<void(BootstrapSteps&, PluginRegistry&)> breakStep;
        // The entry of the step before the broken one, because the broken replacement throws
        // without recording itself.
        QString lastStep;
    };
    const Case cases[] = {
        {"PDF component",
            [](BootstrapSteps& steps, PluginRegistry&) {
                // This step comes right after the user interface bindings, so "ui" is the only
                // entry when it fails.
                steps.initializePdfViewer = [] { return fail(QStringLiteral("no worker")); };
            },
            "ui"},
        {"window control missing",
            [](BootstrapSteps&, PluginRegistry& registry) { registry = PluginRegistry(); },
            "pdf component"},
        {"log",
            [](BootstrapSteps& steps, PluginRegistry&) {
                // The failure comes after both download services were initialised. The handbook
                // goes first, so the last entry names the user manual.
                steps.startLog = [] { return fail(QStringLiteral("no log")); };
            },
            "initialise " + PdfDocumentConfig::userManual().displayName},
        {"root application",
            [](BootstrapSteps& steps, PluginRegistry&) {
                steps.startRootApplication = [](const MyApp::Config&, const InitialSettings&,
                                                 const EngineContext&) -> MyApp* {
                    // Thrown directly rather than through a task, as this step is an ordinary
                    // function; the start must turn it into a failure of its own task all the
                    // same.
                    throw std::runtime_error("cannot build");
                };
            },
            "release check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plug-ins write to this same trace, so entries from the previous case have to go
        // first.
        trace.clear();
        // A copy, because one case empties the registry and the following ones still need the
        // plug-ins.
        PluginRegistry brokenRegistry = registry;
        BootstrapSteps steps = recordingSteps(trace, supportDirectory());
        c.breakStep(steps, brokenRegistry);

        bool failed = false;
        // The failure is taken through the error callback, so the exception becomes a flag to wait
        // for and does not end the test.
        bootstrapApplication(EngineContext {nullptr, &brokenRegistry, &root}, std::move(steps))
            .then([](std::unique_ptr<StartedApplication>) {},
                [&](const std::exception&) { failed = true; });
        ASSERT_TRUE(test::waitFor([&] { return failed; }, 5000));
        // Runs whatever the failed start may have queued, so that a late root application or
        // refresh would show up in the checks below.
        test::runPostedCalls();
        // Taking the last entry needs a list that is not empty.
        ASSERT_FALSE(startUpSteps().isEmpty());
        EXPECT_EQ(startUpSteps().last(), c.lastStep) << trace.join('\n').toStdString();
        EXPECT_FALSE(trace.contains(QStringLiteral("root application")));
        EXPECT_TRUE(trace.filter(QStringLiteral("refresh ")).isEmpty());
    }
}

// The document cache is only inspected at start-up; whatever the inspection meets, the
// application starts, the document counts as not cached and the failure reaches the log.
TEST_F(BootstrapApplicationTest, AnUnreadableDocumentCacheStillStartsTheApplication)
{
    // breakCache damages the disk before the start, and breakStep may be left empty when that is
    // enough. The line is only the beginning of the expected message, as the rest can vary with
    // the path and the system.
    struct Case
    {
        const char* name;
        std::function<void(const QString& cacheFolder)> breakCache;
        std::function<void(BootstrapSteps&)> breakStep;
        QString line;
        // One when only the handbook is hit, two when the damage touches the folder that both
        // documents share.
        int failedDocuments = 1;
    };
    const QString prefix
        = QStringLiteral("[PdfDownload] PdfDownload error: Brindlebook cache check failed: ");
    const Case cases[] = {
        {"the sidecar cannot be read",
            [](const QString& cache) {
                // A folder under the sidecar's name: it exists, but reading it fails (also as
                // root).
                ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/brindlebook.manifest.json")));
            },
            {}, prefix + QStringLiteral("could not read ")},
        {"the cache folder cannot be made",
            [](const QString& cache) {
                // Creates just the parent folder and then a plain file under the cache folder's
                // own name, so making the folder fails for both documents.
                ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
                QFile blocker(cache);
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            },
            {}, prefix + QStringLiteral("could not create "), 2},
        {"the check itself throws", [](const QString&) {},
            [](BootstrapSteps& steps) {
                steps.initializeDownloadService
                    = [](PdfDownloadService& service) -> QCoro::Task<PdfDownloadStatus> {
                    // The handbook's service is never initialised in this case, while the other
                    // document takes its normal path. Being a coroutine, the lambda delivers the
                    // exception through its task.
                    if (service.documentConfig().type == PdfDocumentType::handbook)
                        throw std::runtime_error("cannot read");
                    return service.initialize();
                };
            },
            prefix + QStringLiteral("cannot read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so the damage done in one does not reach the next.
        QTemporaryDir caseHome;
        const QString support = caseHome.filePath(QStringLiteral("support"));
        const QString cache = support + QStringLiteral("/pdf");
        c.breakCache(cache);
        trace.clear();
        test::DebugPrintCapture capture;
        BootstrapSteps steps = recordingSteps(trace, support);
        if (c.breakStep)
            c.breakStep(steps);
        // Stays at -1 if the log step never runs, which is checked below. Otherwise it holds the
        // number of lines printed before the log started: after two earlier lines it is 2, and a
        // failure line must have index 2 or higher.
        qsizetype printedBeforeLog = -1;
        steps.startLog = [&] {
            printedBeforeLog = capture.lines.size();
            return noop();
        };

        std::unique_ptr<StartedApplication> started
            = awaitTask(bootstrapApplication(context(), std::move(steps)));
        ASSERT_TRUE(started);
        EXPECT_TRUE(trace.contains(QStringLiteral("root application")))
            << trace.join('\n').toStdString();
        EXPECT_FALSE(started->downloadServices[PdfDocumentType::handbook]->snapshot().hasCachedPdf);
        EXPECT_FALSE(started->downloadServices[PdfDocumentType::handbook]
                         ->snapshot()
                         .cachedFilePath.has_value());
        // A failed cache check is only printed; it is not stored as the failure in the document's
        // snapshot, unlike a failed refresh.
        EXPECT_FALSE(
            started->downloadServices[PdfDocumentType::handbook]->snapshot().failure.has_value());

        const QStringList failures = capture.lines.filter(QStringLiteral("cache check failed"));
        // Fatal, because the checks that follow take the first line. With two failures that is the
        // handbook's, which is initialised first.
        ASSERT_EQ(failures.size(), c.failedDocuments) << capture.lines.join('\n').toStdString();
        EXPECT_TRUE(failures.first().startsWith(c.line)) << failures.first().toStdString();
        // Printed once the log is up, so the line reaches the log file too.
        EXPECT_GE(capture.lines.indexOf(failures.first()), printedBeforeLog);
        EXPECT_GE(printedBeforeLog, 0);
        // Lets the refresh finish before the case's folder, capture and services go out of scope.
        ASSERT_TRUE(test::waitFor([&] { return started->documentsRefreshed(); }, 5000));
    }
}

// Calls awaitBothReportingFirstFailure directly, with two tasks that end only when their gates are
// opened, so the test decides which one ends first.
TEST(BootstrapDocumentRefresh, PrintsOnlyTheFirstFailureOnceBothHaveEnded)
{
    struct Case
    {
        const char* name;
        std::optional<QString> firstFailure;
        std::optional<QString> secondFailure;
        bool secondEndsFirst;
        QStringList expected;
    };
    // "First" means first in time, not first argument. In the middle case the second task ends
    // with "early" before the first ends with "late", and only "early" is printed.
    const Case cases[] = {
        {"both succeed", std::nullopt, std::nullopt, false, {}},
        {"the second fails first in time", QStringLiteral("late"), QStringLiteral("early"), true,
            {"[PdfDownload] PdfDownload error: early"}},
        {"one fails, the other is still running", QStringLiteral("refused"), std::nullopt, false,
            {"[PdfDownload] PdfDownload error: refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualGate firstGate;
        test::ManualGate secondGate;
        // Held in an optional so that capturing can be stopped before the result is compared; the
        // lines are copied out beforehand.
        std::optional<test::DebugPrintCapture> capture(std::in_place);
        bool done = false;
        awaitBothReportingFirstFailure(
            whenOpened(&firstGate, c.firstFailure), whenOpened(&secondGate, c.secondFailure))
            .then([&] { done = true; });
        (c.secondEndsFirst ? secondGate : firstGate).open();
        // Only one task has ended by now. Running the posted calls gives a premature line or
        // completion the chance to appear, so the two checks below mean something.
        test::runPostedCalls();
        EXPECT_FALSE(done);
        EXPECT_TRUE(capture->lines.isEmpty()) << "printed before both ended";
        (c.secondEndsFirst ? firstGate : secondGate).open();
        EXPECT_TRUE(test::waitFor([&] { return done; }, 10000));
        const QStringList printed = capture->lines;
        capture.reset();
        EXPECT_EQ(printed, c.expected);
    }
}

// The real window, displays, reader settings and root application over an empty store.
TEST_F(BootstrapApplicationTest, AFirstRunGetsEveryFactoryDefaultAndACentredWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* slot = new QWidget(&window);
    layout->addWidget(slot);
    auto emptyStore = std::make_shared<MemoryPreferencesStore>();
    PluginRegistry realRegistry;
    realRegistry.registerPlugin(
        displayListPluginKey, std::shared_ptr<DisplayList>(std::make_shared<ScreenDisplayList>()));
    realRegistry.registerPlugin(
        preferencesStorePluginKey, std::shared_ptr<PreferencesStore>(emptyStore));
    realRegistry.registerPlugin(windowControlPluginKey,
        std::shared_ptr<WindowControl>(std::make_shared<WidgetWindowControl>(&window)));
    // Made-up values that must come back on the home page: version 3.2.1 with build number 77 is
    // shown as "Ver. 3.2.1+77".
    realRegistry.registerPlugin(packageInfoPluginKey,
        std::shared_ptr<PackageInfo>(
            std::make_shared<test::FakePackageInfo>(QStringLiteral("3.2.1"), 77)));

    BootstrapSteps steps = offlineSteps();

    std::unique_ptr<StartedApplication> started = awaitTask(
        bootstrapApplication(EngineContext {nullptr, &realRegistry, slot}, std::move(steps)));
    // With the default root step there must be an application, whereas the recording steps return
    // null.
    ASSERT_TRUE(started && started->app);

    const InitialSettings& settings = started->settings;
    EXPECT_EQ(settings.themeMode, ThemeMode::system);
    EXPECT_EQ(settings.defaultTab, PdfNavigationTabId::tableOfContent);
    EXPECT_EQ(settings.defaultPageDistribution, PdfPageDistribution::verticalSingle);
    EXPECT_TRUE(settings.pageNumberOverlayVisible);
    EXPECT_FALSE(settings.playVideosInFullScreen);
    EXPECT_FALSE(settings.showOpenLogsFolder);
    EXPECT_TRUE(settings.shortcutOverrides.isEmpty());
    MyApp& app = *started->app;
    EXPECT_EQ(app.themeController()->themeMode(), ThemeMode::system);
    EXPECT_FALSE(app.webResourcesSettingsController()->playVideosInFullScreen());
    EXPECT_FALSE(app.resourcesMenuSettingsController()->showOpenLogsFolder());
    auto* reader
        = qobject_cast<PdfNavigationSettingsController*>(app.pdfNavigationSettingsController());
    // The cast gives null if the application holds some other kind of controller, so this has to
    // pass before the pointer is used.
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->defaultTab(), PdfNavigationTabId::tableOfContent);
    EXPECT_EQ(reader->defaultPageDistribution(), PdfPageDistribution::verticalSingle);
    EXPECT_TRUE(reader->pageNumberOverlayVisible());
    // This state is looked up by document type and not through the started application. An earlier
    // test in the same process may have left other values there, so start-up has to set it even
    // when the result is the default.
    EXPECT_EQ(PdfNavigationSessionState::of(PdfDocumentType::handbook).tab(),
        PdfNavigationTabId::tableOfContent);
    EXPECT_FALSE(started->downloadServices[PdfDocumentType::handbook]->snapshot().hasCachedPdf);

    // Nothing restored: 1024 × 768 in the middle of the screen, shown, never smaller than 512.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_EQ(window.size(), QSize(1024, 768));
    // The offscreen platform shifts a window by a fake frame; a display server does not.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // On an available area of 1920 by 1050 at the origin, x is (1920 - 1024) / 2 = 448 and y
        // is (1050 - 768) / 2 = 141.
        EXPECT_EQ(window.pos(),
            QPoint(area.x() + (area.width() - 1024) / 2, area.y() + (area.height() - 768) / 2));
    }
    EXPECT_EQ(window.minimumSize(), QSize(512, 512));
    EXPECT_TRUE(app.isVisible());
    EXPECT_TRUE(app.shell()->isVisible());
    // The home page reads the registered package, not the compiled-in one.
    auto* home = app.shell()->findChild<HomePage*>();
    ASSERT_TRUE(home);
    // The version text may arrive after the page has been built, so it is waited for.
    EXPECT_TRUE(test::waitFor([&] {
        return home->versionText() == QStringLiteral("Ver. 3.2.1+77");
    })) << home->versionText().toStdString();

    // The root's navigator covers the web views and blocks clicks on them while a popover shows.
    const int covered = WebViewCover::instance().count();
    // Both counters belong to shared instances, so the checks compare with the values before the
    // popover opened and do not assume zero.
    const int raised = WebViewClickBarrier::instance().raisedCount();
    PdfNavigationPopoverRequest popover;
    popover.context = app.shell();
    popover.bodyBuilder = [](QWidget* parent) { return new QWidget(parent); };
    bool popoverClosed = false;
    // The task ends only when the popover closes, so awaiting it here would block before the pop
    // below; a callback notes the end instead.
    showPdfNavigationPopover(std::move(popover)).then([&](const QVariant&) {
        popoverClosed = true;
    });
    EXPECT_EQ(WebViewCover::instance().count(), covered + 1);
    EXPECT_EQ(WebViewClickBarrier::instance().raisedCount(), raised + 1);
    app.navigator()->pop();
    // The barrier must be down as soon as pop() returns, while the end of the task and the removal
    // of the cover may take a little longer and are waited for.
    EXPECT_EQ(WebViewClickBarrier::instance().raisedCount(), raised);
    ASSERT_TRUE(test::waitFor([&] { return popoverClosed; }));
    ASSERT_TRUE(test::waitFor([&] { return WebViewCover::instance().count() == covered; }));

    ASSERT_TRUE(test::waitFor([&] { return started->documentsRefreshed(); }, 10000));
    // The listener lives in a shared instance that outlasts this test, so it is cleared to leave
    // nothing from this start behind for the next one.
    ExitGate::instance().setListener({});
}

TEST_F(BootstrapApplicationTest, AnOfflineStartShowsTheFirstFrameAndKeepsTheCachedDocument)
{
    // A valid cached handbook (a real document: the Resources hub opens it); no User's Manual.
    const PdfDocumentConfig& handbook = PdfDocumentConfig::handbook();
    const QString cache = supportDirectory() + QStringLiteral("/pdf");
    const PdfDownloadManifest manifest = writeCachedHandbook();
    // Never opened; it only supplies the path that the snapshot is compared with.
    QFile pdfFile(QDir(cache).filePath(handbook.pdfFileName));
    // The same manifest goes into the preferences and into the sidecar file, so the two records of
    // the cached copy agree.
    store->setString(handbook.manifestPreferenceKey, manifest.toJsonText());

    QWidget window;
    auto* slot = new QWidget(&window);
    (new QVBoxLayout(&window))->addWidget(slot);
    registry = PluginRegistry();
    registry.registerPlugin(
        displayListPluginKey, std::shared_ptr<DisplayList>(std::make_shared<ScreenDisplayList>()));
    registry.registerPlugin(preferencesStorePluginKey, std::shared_ptr<PreferencesStore>(store));
    registry.registerPlugin(windowControlPluginKey,
        std::shared_ptr<WindowControl>(std::make_shared<WidgetWindowControl>(&window)));

    QStringList printed;
    // An optional again, so that the capture ends once the refresh is over and its lines have been
    // copied.
    std::optional<test::DebugPrintCapture> capture(std::in_place);
    BootstrapSteps steps = offlineSteps();
    std::unique_ptr<StartedApplication> started = awaitTask(
        bootstrapApplication(EngineContext {nullptr, &registry, slot}, std::move(steps)));
    ASSERT_TRUE(started && started->app);

    // The first frame does not wait for the refresh; the cached copy is readable at once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(started->app->isVisible());
    EXPECT_FALSE(started->documentsRefreshed());
    EXPECT_TRUE(started->downloadServices[PdfDocumentType::handbook]->snapshot().hasCachedPdf);

    ASSERT_TRUE(test::waitFor([&] { return started->documentsRefreshed(); }, 15000));
    printed = capture->lines;
    capture.reset();
    // Looked up only after the refresh, since these checks are about what a failed refresh leaves
    // behind.
    const PdfDownloadSnapshot& handbookState
        = started->downloadServices[PdfDocumentType::handbook]->snapshot();
    EXPECT_TRUE(handbookState.hasCachedPdf);
    EXPECT_EQ(handbookState.cachedFilePath, pdfFile.fileName());
    // The failure stands next to the cached copy: a refresh that fails is reported but does not
    // take away the document already on disk.
    EXPECT_TRUE(handbookState.failure);
    EXPECT_FALSE(started->downloadServices[PdfDocumentType::userManual]->snapshot().hasCachedPdf);
    EXPECT_TRUE(started->downloadServices[PdfDocumentType::userManual]->snapshot().failure);

    // The cached copy opened in its Resources panel at start-up.
    EXPECT_TRUE(
        printed.contains(QStringLiteral("[PdfDownload] Opening brindlebook.pdf from ") + cache))
        << printed.join('\n').toStdString();
    // One line per failed refresh, from the document's own service; start-up adds none of
    // its own because a refresh never fails towards it.
    const QStringList errors = printed.filter(QStringLiteral("[PdfDownload] PdfDownload error: "));
    // One line for the handbook and one for the user manual, as both requests go to the port
    // without a listener.
    EXPECT_EQ(errors.size(), 2) << printed.join('\n').toStdString();
    for (const QString& line : errors)
        EXPECT_TRUE(
            line.startsWith(QStringLiteral("[PdfDownload] PdfDownload error: connection failed: ")))
            << line.toStdString();
    ExitGate::instance().setListener({});
}

// A damaged settings file: every setting starts afresh, the documents on disk stay readable,
// and the user is told once, in the log and on screen, where the old file went.
TEST_F(BootstrapApplicationTest, ADamagedSettingsFileIsToldOnceAndTheCachedDocumentStays)
{
    const PdfDocumentConfig& handbook = PdfDocumentConfig::handbook();
    const QString cache = supportDirectory() + QStringLiteral("/pdf");
    // Only the files on disk are written here. Nothing goes into the preferences, so finding the
    // document has to rest on the sidecar, and the missing record can be seen to return.
    const PdfDownloadManifest manifest = writeCachedHandbook();
    QFile pdfFile(QDir(cache).filePath(handbook.pdfFileName));
    // The settings file of that run, cut short.
    const QString settingsPath = home.filePath(QStringLiteral("config/preferences.json"));
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    QFile settings(settingsPath);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The text ends in the middle of a key, so it cannot be parsed as JSON.
    settings.write(R"({"settings.darkMode": {"type": "bool", "val)");
    // Closing writes the text out before the store below is given the path.
    settings.close();

    QWidget window;
    auto* slot = new QWidget(&window);
    (new QVBoxLayout(&window))->addWidget(slot);
    // The pointer is kept as well as registered, because the test has to flush this very store at
    // the end.
    auto fileStore = std::make_shared<JsonFilePreferencesStore>(settingsPath);
    registry = PluginRegistry();
    registry.registerPlugin(
        displayListPluginKey, std::shared_ptr<DisplayList>(std::make_shared<ScreenDisplayList>()));
    registry.registerPlugin(
        preferencesStorePluginKey, std::shared_ptr<PreferencesStore>(fileStore));
    registry.registerPlugin(windowControlPluginKey,
        std::shared_ptr<WindowControl>(std::make_shared<WidgetWindowControl>(&window)));

    // Starts only after the store has been constructed, so the single notice counted below must
    // have been printed later than that.
    test::DebugPrintCapture capture;
    BootstrapSteps steps = offlineSteps();
    std::unique_ptr<StartedApplication> started = awaitTask(
        bootstrapApplication(EngineContext {nullptr, &registry, slot}, std::move(steps)));
    ASSERT_TRUE(started && started->app);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(started->downloadServices[PdfDocumentType::handbook]->snapshot().hasCachedPdf);

    // The end of the kept file's name is not known in advance, so it is found by pattern. Exactly
    // one match means that the damaged file was set aside once.
    const QStringList aside = QDir(home.filePath(QStringLiteral("config")))
                                  .entryList({QStringLiteral("preferences.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    const QString notice = QStringLiteral("Settings were reset because the settings file was "
                                          "damaged. The old file was kept as %1.")
                               .arg(home.filePath(QStringLiteral("config/") + aside.first()));
    // Both the cast and the message host are checked, as either pointer may be null and both are
    // used below.
    auto* shell = qobject_cast<AppShell*>(started->app->shell());
    ASSERT_TRUE(shell && shell->snackMessages());
    EXPECT_TRUE(test::waitFor([&] { return shell->snackMessages()->isShowingMessage(); }));
    EXPECT_EQ(shell->snackMessages()->currentText(), notice);
    EXPECT_EQ(capture.lines.count(notice), 1) << capture.lines.join('\n').toStdString();

    ASSERT_TRUE(test::waitFor([&] { return started->documentsRefreshed(); }, 15000));
    // Counted again after the refresh, so that later work with the settings cannot have repeated
    // the notice.
    EXPECT_EQ(capture.lines.count(notice), 1);
    // The record of the kept copy is back in the settings.
    EXPECT_TRUE(awaitTask(fileStore->flush()));
    // A second store on the same path shows what is really in the file and not just what the
    // running store holds in memory. This needs the flush above to have finished.
    EXPECT_EQ(JsonFilePreferencesStore(settingsPath).getString(handbook.manifestPreferenceKey),
        manifest.toJsonText());
    // Clears the shared listener here too, as this start installed it through the default step.
    ExitGate::instance().setListener({});
}
