/*
 * Loads one PDF file into the holder's controller and shows a loading banner, the viewer or an
 * error banner in a stack. The result of a load comes back through the controller's signals, not
 * from the call that starts it. When a load succeeds the document goes to the holder; when the
 * controller becomes ready a text searcher and the outline follow, once per document id. Closing
 * the document withdraws all three. View parameters are rebuilt as a whole whenever theme,
 * distribution or visibility changes.
 */
#include "app/pages/embedded_pdf_viewer.h"

#include "app/controllers/document_text_searcher.h"
#include "app/controllers/handbook_pdf_viewer_params.h"
#include "app/controllers/pdf_navigation_session_state.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controls/pdf_viewer_banners.h"
#include "app/pages/pdf_viewer_visibility_scope.h"
#include "app/services/pdf_download_log.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_follower.h"
#include "app/util/error_reporter.h"
#include "engine/async.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_viewer_widget.h"

#include <QFileInfo>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Both arguments are taken by value because the coroutine goes on after its caller has returned;
// references could dangle across the wait.
QCoro::Task<> openInController(QPointer<PdfViewerController> controller, QString filePath)
{
    if (!controller)
        co_return;
    auto opening = controller->openFile(std::move(filePath));
    co_await std::move(opening); // the controller's signals tell the viewer how it ended
}

QString folderOf(const QString& filePath)
{
    return QFileInfo(filePath).absolutePath();
}

} // namespace

EmbeddedPdfViewer::EmbeddedPdfViewer(QString filePath, const PdfDocumentConfig& documentConfig,
    PdfViewerControllerHolding* holder, std::function<void(const PdfLink&)> onLinkTap,
    PdfPageLogFunction log, QWidget* parent)
    : QWidget(parent)
    , m_filePath(std::move(filePath))
    , m_config(documentConfig)
    , m_holder(holder)
    , m_controller(holder->controller())
    , m_onLinkTap(std::move(onLinkTap))
    , m_log(std::move(log))
    , m_visibility(PdfViewerVisibilityScope::maybeOf(parent))
{
    setObjectName(QStringLiteral("embeddedPdfViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_layers = new QStackedWidget(this);
    layout->addWidget(m_layers);
    m_viewer = new PdfViewerWidget(m_controller, m_layers);
    m_viewer->setObjectName(QStringLiteral("pdfViewer"));
    m_layers->addWidget(m_viewer);

    // The link tint is the theme's: a theme change re-applies the parameters (the view stays).
    followTheme(this, [this](const AppTheme&) { applyParams(); });
    const ValueNotifier<PdfPageDistribution>& distribution
        = PdfNavigationSessionState::of(m_config.type).pageDistributionListenable();
    // The slot takes no arguments from any of its signals: it reads the current state afresh, so
    // the order in which changes arrive does not matter.
    connect(&distribution, &ValueNotifierBase::changed, this, &EmbeddedPdfViewer::applyParams);
    if (m_visibility)
        connect(m_visibility, &PdfViewerVisibilityScope::visibilityChanged, this,
            &EmbeddedPdfViewer::applyParams);

    // These connections must exist before open() runs below, since nothing else reports how the
    // load went.
    connect(m_controller, &PdfViewerController::loadProgress, this,
        &EmbeddedPdfViewer::handleLoadProgress);
    connect(m_controller, &PdfViewerController::documentLoadFinished, this,
        &EmbeddedPdfViewer::handleLoadFinished);
    connect(
        m_controller, &PdfViewerController::readyChanged, this, &EmbeddedPdfViewer::handleReady);
    connect(m_controller, &PdfViewerController::documentChanged, this,
        &EmbeddedPdfViewer::handleDocumentChanged);
    // A page the engine cannot draw stays blank in its place; the rest remains readable.
    connect(
        m_viewer, &PdfViewerWidget::pageRenderFailed, this, [this](int, const QString& message) {
            // Reported without touching the stack: one bad page does not bring up the error
            // banner, as a failed load does.
            reportError(message + QStringLiteral(" (while rendering PDF file ") + m_filePath
                + QStringLiteral(")"));
        });

    const PdfDocumentRef& shown = m_controller->document();
    if (shown && shown->filePath() == m_filePath) {
        // The run's controller already holds this file (the page was built again).
        if (m_holder->textSearcher())
            m_publishedDocumentId = shown->id();
        // If the holder still has a searcher, the id recorded above makes this call do nothing and
        // the searcher is kept. Without one, a ready controller gets a new searcher at once, and
        // one that is not ready gets it later through readyChanged.
        handleReady(m_controller->isReady());
    } else {
        open();
    }
}

EmbeddedPdfViewer::~EmbeddedPdfViewer() = default;

QWidget* EmbeddedPdfViewer::currentLayer() const
{
    return m_layers->currentWidget();
}

// Gathers the complete input each time, because setParams() is given a full set and not a
// difference. It starts no load, so it may run before, during or after one.
void EmbeddedPdfViewer::applyParams()
{
    HandbookPdfViewerParamsInput input;
    input.holder = m_holder;
    input.documentConfig = &m_config;
    input.filePath = m_filePath;
    input.sharedImageCacheBudget = sharedPdfImageCacheBudget();
    // A viewer outside any visibility scope counts as visible, the same rule the page around it
    // uses.
    input.visible = !m_visibility || m_visibility->isVisible();
    input.linkColor = pdfLinkColor(appThemeOf(this).colorScheme);
    input.imageCacheBytes = pdfViewerImageCacheBytes;
    input.onLinkTap = m_onLinkTap;
    input.distribution = PdfNavigationSessionState::of(m_config.type).pageDistribution();
    m_controller->setParams(handbookPdfViewerParams(input));
}

void EmbeddedPdfViewer::open()
{
    // The banner is made once and used again if open() is called another time, so the stack does
    // not grow.
    if (!m_loading) {
        m_loading = new PdfLoadingBanner(m_config, m_layers);
        m_layers->addWidget(m_loading);
    }
    m_layers->setCurrentWidget(m_loading);
    detach(openInController(m_controller, m_filePath));
}

void EmbeddedPdfViewer::handleLoadProgress(qint64 bytesLoaded, qint64 totalBytes)
{
    // A total of 0 or less means the size is unknown and is passed on as no value. With 500 of
    // 2000 bytes the banner gets both numbers; with 500 of -1 it gets 500 alone.
    if (m_loading)
        m_loading->setProgress(
            bytesLoaded, totalBytes > 0 ? std::optional<qint64>(totalBytes) : std::nullopt);
}

void EmbeddedPdfViewer::handleLoadFinished(bool ok)
{
    if (ok) {
        // The holder gets the document before the viewer layer is shown, so whoever follows the
        // holder already has it when the pages appear.
        m_holder->replaceDocumentRef(m_controller->document());
        m_layers->setCurrentWidget(m_viewer);
        return;
    }
    // A failed load is recorded here with the file and its folder, and then again by
    // showViewerFailure() with the controller's own error text.
    logPdfDownloadError(QStringLiteral("viewer load failed for ") + m_config.pdfFileName
        + QStringLiteral(" from ") + folderOf(m_filePath));
    reportError(QStringLiteral("Bad state: PDF load finished unsuccessfully for ") + m_filePath
        + QStringLiteral(". (while loading PDF file ") + m_filePath + QStringLiteral(")"));
    showViewerFailure(m_controller->loadError());
}

void EmbeddedPdfViewer::showViewerFailure(const QString& error)
{
    reportError(
        error + QStringLiteral(" (while rendering PDF file ") + m_filePath + QStringLiteral(")"));
    // Made at the first failure only and then kept as a layer of the stack.
    if (!m_error) {
        m_error = new PdfErrorBanner(m_filePath, m_config, m_layers);
        m_layers->addWidget(m_error);
    }
    m_layers->setCurrentWidget(m_error);
}

void EmbeddedPdfViewer::handleReady(bool ready)
{
    const PdfDocumentRef& document = m_controller->document();
    // Readiness may be signalled more than once for one document. The id comparison lets the first
    // signal through and stops the rest, which would otherwise replace the searcher and load the
    // outline again.
    if (!ready || !document || document->id() == m_publishedDocumentId)
        return;
    // Recorded before anything is published, so that a listener that causes another ready signal
    // finds this document already dealt with.
    m_publishedDocumentId = document->id();
    const auto searcher = std::make_shared<DocumentTextSearcher>(m_controller, m_holder);
    // Matches are painted through the page-paint role, so their changes repaint the pages.
    QWidget* port = m_viewer->viewport();
    // The empty qOverload picks the update() without arguments from several. Several changes in a
    // row are merged by Qt into one repaint.
    connect(searcher->textSearch(), &PdfTextSearch::changed, port, qOverload<>(&QWidget::update));
    connect(searcher->textSearch(), &PdfTextSearch::matchBoundsChanged, port,
        qOverload<>(&QWidget::update));
    m_holder->replaceTextSearcher(searcher);
    // document is a reference into the controller and may name another document later. The copy
    // held by the callback keeps the outline load on the document it began with.
    const PdfDocumentRef loaded = document;
    detach(loadPdfOutlineSafely(
        *m_holder, [loaded] { return loaded->loadOutline(); }, m_log));
}

void EmbeddedPdfViewer::handleDocumentChanged()
{
    // Only the loss of the document is handled here; a new one is published through the load and
    // ready handlers.
    if (m_controller->document())
        return;
    // Back to 0, the mark for nothing published, so that the next ready document passes the check
    // in handleReady().
    m_publishedDocumentId = 0;
    m_holder->replaceDocumentRef(nullptr);
    m_holder->replaceTextSearcher(nullptr);
    m_holder->replaceOutline(std::nullopt);
}

} // namespace veloran
