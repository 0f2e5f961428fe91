#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_download_service.h"
#include "app/documents/per_pdf_document.h"
#include "app/reader/pdf_navigation_tab_id.h"
#include "app/reader/pdf_page_distribution.h"
#include "app/shell/widgets/my_app.h"
#include "engine/app_entry.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace veloran {

class PackageInfo;
class PluginRegistry;
class PreferencesStore;
class UpdateCheckService;

// The setting values start-up reads once, in this order, and hands to the root application.
struct InitialSettings
{
    ThemeMode themeMode = ThemeMode::system;
    PdfNavigationTabId defaultTab = PdfNavigationTabId::tableOfContent;
    PdfPageDistribution defaultPageDistribution = PdfPageDistribution::verticalSingle;
    bool pageNumberOverlayVisible = true;
    bool playVideosInFullScreen = false;
    bool showOpenLogsFolder = false;
    ShortcutOverrides shortcutOverrides;
};

// What start-up made for the whole run. The application keeps it until the process ends;
// tests destroy it (the root application goes first).
class VELORAN_APP_EXPORT StartedApplication : public QObject
{
    Q_OBJECT

public:
    ~StartedApplication() override;

    std::shared_ptr<PreferencesStore> preferences;
    InitialSettings settings;
    // Shared with the start-up refresh, which may outlive this object in tests.
    PerPdfDocument<std::shared_ptr<PdfDownloadService>> downloadServices;
    std::unique_ptr<UpdateCheckService> updateCheckService;
    QPointer<MyApp> app; // owned by the root slot

    bool documentsRefreshed() const { return m_documentsRefreshed; }
    void markDocumentsRefreshed();

signals:
    // The start-up refresh of both documents has ended, successfully or not.
    void documentsRefreshFinished();

private:
    bool m_documentsRefreshed = false;
};

// The replaceable steps of start-up; each empty member takes the working default. Platform
// plug-ins come from the registry, so tests register fakes there instead.
struct BootstrapSteps
{
    // 1. The UI toolkit (the QApplication must exist).
    std::function<void()> initializeUiBindings;
    // 2. The PDF component: its render worker is started and has run a job.
    std::function<QCoro::Task<>()> initializePdfViewer;
    // 3. configureDesktopWindow over the registry's plug-ins.
    std::function<QCoro::Task<>(const PluginRegistry&)> configureDesktopWindow;
    // 6. Outside effects of both download services (folders, requests).
    PdfDownloadServiceOptions downloadServiceOptions;
    // 6. The local-only check of one service; answers the check's fault, if any.
    std::function<QCoro::Task<PdfDownloadStatus>(PdfDownloadService&)> initializeDownloadService;
    // 7. AppLogService::instance(): initialise, then install the global hooks.
    std::function<QCoro::Task<>()> startLog;
    // 8. Starts the support service's stale-archive deletion without waiting for it.
    std::function<void()> startStaleSupportArchiveDeletion;
    // 9. Installs the one exit listener; it also awaits the preferences' last write.
    std::function<void(PreferencesStore&)> installExitListener;
    // 10. The release-check service.
    std::function<std::unique_ptr<UpdateCheckService>(
        PreferencesStore&, std::shared_ptr<PackageInfo>)>
        makeUpdateCheckService;
    // 11. Builds the root application into the context's root slot and shows it.
    std::function<MyApp*(
        const MyApp::Config&, const InitialSettings&, const EngineContext& context)>
        startRootApplication;
    // 12. One document's refresh; both run at the same time, nobody waits for them.
    std::function<QCoro::Task<>(PdfDownloadService&)> refreshDocument;
};

// Prepares everything the first screen needs, in a fixed order, each step finished before
// the next: UI, PDF component, window, preferences, initial settings, both documents'
// cache checks, the log and its hooks, the stale-archive cleanup (not awaited), the exit
// listener, the release check and the root application in the context's root slot.
// Completes then; the refresh of both documents goes on in the background. A document whose
// cache cannot be checked starts as not cached, its failure logged once the log is up; any
// other failure of these steps ends the sequence and reaches the caller, and the root
// application is then not started. The context's registry and messenger must outlive the run.
VELORAN_APP_EXPORT QCoro::Task<std::unique_ptr<StartedApplication>> bootstrapApplication(
    EngineContext context, BootstrapSteps steps = {});

// Awaits both tasks, whichever ends first, and prints the first failure (in the order they
// failed) as one "[PdfDownload] PdfDownload error: " line once both have ended.
VELORAN_APP_EXPORT QCoro::Task<> awaitBothReportingFirstFailure(
    QCoro::Task<> first, QCoro::Task<> second);

} // namespace veloran
