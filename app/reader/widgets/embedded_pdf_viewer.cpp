/*
 * Opens a PDF through a session and shows the session's state as one of up to three stacked
 * layers. The session's signals lead to showState(), which picks the layer, while the theme, the
 * distribution and the visibility lead to applyParams(), which sets up the controller. The two
 * paths are independent, so parameters can change while the file is still loading. The searcher
 * comes from the holder and is passed on to the viewer widget.
 */
#include "app/reader/widgets/embedded_pdf_viewer.h"

#include "app/common/error_reporter.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/pdf_document_session.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/pdf_viewer_banners.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/theme_follower.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace veloran {

// The session is built from m_filePath and m_config, not from the arguments, because filePath has
// been moved from by then. This relies on both members being declared before m_session, since
// members are initialised in the order of declaration.
EmbeddedPdfViewer::EmbeddedPdfViewer(QString filePath, const PdfDocumentConfig& documentConfig,
    PdfViewerControllerHolding* holder, PdfPageLogFunction log, QWidget* parent)
    : QWidget(parent)
    , m_filePath(std::move(filePath))
    , m_config(documentConfig)
    , m_holder(holder)
    , m_controller(holder->controller())
    , m_visibility(PdfViewerVisibilityScope::maybeOf(parent))
    , m_session(new PdfDocumentSession(m_filePath, m_config, holder, std::move(log), this))
{
    setObjectName(QStringLiteral("embeddedPdfViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_layers = new QStackedWidget(this);
    layout->addWidget(m_layers);
    m_viewer = new PdfViewerWidget(m_controller, m_layers);
    m_viewer->setObjectName(QStringLiteral("pdfViewer"));
    m_layers->addWidget(m_viewer);
    // The viewer paints the matches of the searcher the holder publishes, whichever is current.
    connect(&m_holder->textSearcherListenable(), &ValueNotifierBase::changed, this,
        &EmbeddedPdfViewer::followTextSearcher);
    followTextSearcher();

    // The link tint is the theme's: a theme change re-applies the parameters (the view stays).
    followTheme(this, [this](const AppTheme&) { applyParams(); });
    const ValueNotifier<PdfPageDistribution>& distribution
        = PdfNavigationSessionState::of(m_config.type).pageDistributionListenable();
    connect(&distribution, &ValueNotifierBase::changed, this, &EmbeddedPdfViewer::applyParams);
    if (m_visibility)
        connect(m_visibility, &PdfViewerVisibilityScope::visibilityChanged, this,
            &EmbeddedPdfViewer::applyParams);

    connect(m_session, &PdfDocumentSession::loadProgress, this,
        [this](qint64 bytesLoaded, std::optional<qint64> totalBytes) {
            showState(); // the first report comes as the session starts
            // The banner is missing if the session had already left the loading state when
            // showState() ran.
            if (m_loading)
                m_loading->setProgress(bytesLoaded, totalBytes);
        });
    connect(m_session, &PdfDocumentSession::stateChanged, this, &EmbeddedPdfViewer::showState);
    // A page the engine cannot draw stays blank in its place; the rest remains readable.
    connect(
        m_viewer, &PdfViewerWidget::pageRenderFailed, this, [this](int, const QString& message) {
            reportError(message + QStringLiteral(" (while rendering PDF file ") + m_filePath
                + QStringLiteral(")"));
        });

    // Started after the connections, so that signals sent during start() are not lost. The call to
    // showState() then picks the right layer even if start() sent none.
    m_session->start();
    showState();
}

EmbeddedPdfViewer::~EmbeddedPdfViewer() = default;

QWidget* EmbeddedPdfViewer::currentLayer() const
{
    return m_layers->currentWidget();
}

// Passes null when the holder has no searcher, so that the viewer is not left with the search of
// an earlier one.
void EmbeddedPdfViewer::followTextSearcher()
{
    const PdfTextSearcherRef& searcher = m_holder->textSearcher();
    m_viewer->setTextSearch(searcher ? searcher->textSearch() : nullptr);
}

// Builds the whole parameter set anew from the current state, so it does not matter which of the
// signals called it and no earlier value has to be merged.
void EmbeddedPdfViewer::applyParams()
{
    HandbookPdfViewerParamsInput input;
    input.holder = m_holder;
    input.documentConfig = &m_config;
    input.filePath = m_filePath;
    input.sharedImageCacheBudget = sharedPdfImageCacheBudget();
    // The guarded pointer is null without a scope and also once the scope is destroyed. Both cases
    // count as visible.
    input.visible = !m_visibility || m_visibility->isVisible();
    input.linkColor = pdfLinkColor(appThemeOf(this).colorScheme);
    input.imageCacheBytes = pdfViewerImageCacheBytes;
    // The callback is handed to the controller, which belongs to the holder and can outlive this
    // widget. The guarded pointer turns a late tap into nothing.
    input.onLinkTap = [self = QPointer<EmbeddedPdfViewer>(this)](const PdfLink& link) {
        if (self)
            emit self->linkTapped(link);
    };
    input.distribution = PdfNavigationSessionState::of(m_config.type).pageDistribution();
    m_controller->setParams(handbookPdfViewerParams(input));
}

// The banners are made when first needed and then kept in the stack for reuse. After a failure
// errorBanner() therefore stays non-null even if another layer is shown later; currentLayer()
// tells what is visible.
void EmbeddedPdfViewer::showState()
{
    switch (m_session->state()) {
    case PdfDocumentSession::State::loading:
        // Progress reports come here repeatedly while the file loads, so there is nothing to do
        // once the banner is in front.
        if (m_loading && m_layers->currentWidget() == m_loading)
            return;
        if (!m_loading) {
            m_loading = new PdfLoadingBanner(m_config, m_layers);
            m_layers->addWidget(m_loading);
        }
        m_layers->setCurrentWidget(m_loading);
        return;
    case PdfDocumentSession::State::shown:
        m_layers->setCurrentWidget(m_viewer);
        return;
    case PdfDocumentSession::State::failed:
        if (!m_error) {
            m_error = new PdfErrorBanner(m_filePath, m_config, m_layers);
            m_layers->addWidget(m_error);
        }
        m_layers->setCurrentWidget(m_error);
        return;
    }
}

} // namespace veloran
