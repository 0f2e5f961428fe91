#include "app/pages/embedded_pdf_viewer.h"

#include "app/controllers/document_text_searcher.h"
#include "app/controllers/handbook_pdf_viewer_params.h"
#include "app/controllers/pdf_navigation_session_state.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controls/pdf_viewer_banners.h"
#include "app/pages/pdf_viewer_visibility_scope.h"
#include "app/services/pdf_download_log.h"
#include "app/theme/app_theme.h"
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
    , filePath_(std::move(filePath))
    , config_(documentConfig)
    , holder_(holder)
    , controller_(holder->controller())
    , onLinkTap_(std::move(onLinkTap))
    , log_(std::move(log))
    , visibility_(PdfViewerVisibilityScope::maybeOf(parent))
{
    setObjectName(QStringLiteral("embeddedPdfViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layers_ = new QStackedWidget(this);
    layout->addWidget(layers_);
    viewer_ = new PdfViewerWidget(controller_, layers_);
    viewer_->setObjectName(QStringLiteral("pdfViewer"));
    layers_->addWidget(viewer_);

    applyParams();
    const ValueNotifier<PdfPageDistribution>& distribution
        = PdfNavigationSessionState::of(config_.type).pageDistributionListenable();
    connect(&distribution, &ValueNotifierBase::changed, this, &EmbeddedPdfViewer::applyParams);
    if (visibility_)
        connect(visibility_, &PdfViewerVisibilityScope::visibilityChanged, this,
            &EmbeddedPdfViewer::applyParams);

    connect(controller_, &PdfViewerController::loadProgress, this,
        &EmbeddedPdfViewer::handleLoadProgress);
    connect(controller_, &PdfViewerController::documentLoadFinished, this,
        &EmbeddedPdfViewer::handleLoadFinished);
    connect(controller_, &PdfViewerController::readyChanged, this, &EmbeddedPdfViewer::handleReady);
    connect(controller_, &PdfViewerController::documentChanged, this,
        &EmbeddedPdfViewer::handleDocumentChanged);
    // A page the engine cannot draw stays blank in its place; the rest remains readable.
    connect(viewer_, &PdfViewerWidget::pageRenderFailed, this, [this](int, const QString& message) {
        reportError(message + QStringLiteral(" (while rendering PDF file ") + filePath_
            + QStringLiteral(")"));
    });

    const PdfDocumentRef& shown = controller_->document();
    if (shown && shown->filePath() == filePath_) {
        // The run's controller already holds this file (the page was built again).
        if (holder_->textSearcher())
            publishedDocumentId_ = shown->id();
        handleReady(controller_->isReady());
    } else {
        open();
    }
}

EmbeddedPdfViewer::~EmbeddedPdfViewer() = default;

QWidget* EmbeddedPdfViewer::currentLayer() const
{
    return layers_->currentWidget();
}

void EmbeddedPdfViewer::applyParams()
{
    HandbookPdfViewerParamsInput input;
    input.holder = holder_;
    input.documentConfig = &config_;
    input.filePath = filePath_;
    input.sharedImageCacheBudget = sharedPdfImageCacheBudget();
    input.visible = !visibility_ || visibility_->isVisible();
    input.linkColor = pdfLinkColor(appThemeOf(this).colorScheme);
    input.imageCacheBytes = pdfViewerImageCacheBytes;
    input.onLinkTap = onLinkTap_;
    input.distribution = PdfNavigationSessionState::of(config_.type).pageDistribution();
    controller_->setParams(handbookPdfViewerParams(input));
}

void EmbeddedPdfViewer::open()
{
    if (!loading_) {
        loading_ = new PdfLoadingBanner(config_, layers_);
        layers_->addWidget(loading_);
    }
    layers_->setCurrentWidget(loading_);
    detach(openInController(controller_, filePath_));
}

void EmbeddedPdfViewer::handleLoadProgress(qint64 bytesLoaded, qint64 totalBytes)
{
    if (loading_)
        loading_->setProgress(
            bytesLoaded, totalBytes > 0 ? std::optional<qint64>(totalBytes) : std::nullopt);
}

void EmbeddedPdfViewer::handleLoadFinished(bool ok)
{
    if (ok) {
        holder_->replaceDocumentRef(controller_->document());
        layers_->setCurrentWidget(viewer_);
        return;
    }
    logPdfDownloadError(QStringLiteral("viewer load failed for ") + config_.pdfFileName
        + QStringLiteral(" from ") + folderOf(filePath_));
    reportError(QStringLiteral("Bad state: PDF load finished unsuccessfully for ") + filePath_
        + QStringLiteral(". (while loading PDF file ") + filePath_ + QStringLiteral(")"));
    showViewerFailure(controller_->loadError());
}

void EmbeddedPdfViewer::showViewerFailure(const QString& error)
{
    reportError(
        error + QStringLiteral(" (while rendering PDF file ") + filePath_ + QStringLiteral(")"));
    if (!error_) {
        error_ = new PdfErrorBanner(filePath_, config_, layers_);
        layers_->addWidget(error_);
    }
    layers_->setCurrentWidget(error_);
}

void EmbeddedPdfViewer::handleReady(bool ready)
{
    const PdfDocumentRef& document = controller_->document();
    if (!ready || !document || document->id() == publishedDocumentId_)
        return;
    publishedDocumentId_ = document->id();
    const auto searcher = std::make_shared<DocumentTextSearcher>(controller_, holder_);
    // Matches are painted through the page-paint role, so their changes repaint the pages.
    QWidget* port = viewer_->viewport();
    connect(searcher->textSearch(), &PdfTextSearch::changed, port, qOverload<>(&QWidget::update));
    connect(searcher->textSearch(), &PdfTextSearch::matchBoundsChanged, port,
        qOverload<>(&QWidget::update));
    holder_->replaceTextSearcher(searcher);
    const PdfDocumentRef loaded = document;
    detach(loadPdfOutlineSafely(
        *holder_, [loaded] { return loaded->loadOutline(); }, log_));
}

void EmbeddedPdfViewer::handleDocumentChanged()
{
    if (controller_->document())
        return;
    publishedDocumentId_ = 0;
    holder_->replaceDocumentRef(nullptr);
    holder_->replaceTextSearcher(nullptr);
    holder_->replaceOutline(std::nullopt);
}

} // namespace veloran
