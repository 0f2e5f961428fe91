/*
 * Hosts one PDF viewer with a page indicator laid over it, and ties both to the state around them.
 * The constructor checks the path first; a relative one ends in an error banner with no viewer,
 * overlay or connections. Otherwise it subscribes to distribution, searcher and visibility changes
 * before it builds the viewer, so what the viewer publishes while being built is noticed too.
 * Reactions to distribution and visibility are put off to the event loop, and callbacks that may
 * run late hold the page, host or controller weakly.
 */
#include "app/pages/embedded_pdf_view_page.h"

#include "app/controllers/pdf_navigation_session_state.h"
#include "app/controllers/pdf_text_searcher_handle.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controls/pdf_page_indicator_overlay.h"
#include "app/controls/pdf_viewer_banners.h"
#include "app/controls/snack_message_host.h"
#include "app/models/pdf_zoom_target.h"
#include "app/pages/embedded_pdf_viewer.h"
#include "app/pages/pdf_viewer_visibility_scope.h"
#include "app/services/pdf_download_log.h"
#include "app/theme/app_theme.h"
#include "app/util/error_reporter.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_viewer_widget.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QTimer>

namespace veloran {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Accepts a leading separator, or an ASCII drive letter with a colon that ends the path or is
// followed by a separator. "C:" and "C:/a.pdf" pass; "C:a.pdf" fails because its third character
// is a letter, and "1:/a.pdf" because a digit is no drive.
bool isWindowsAbsolute(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (isSeparator(path[0]))
        return true; // "\…", "/…" and "\\server\share"
    // A drive letter: "C:" alone or followed by a separator.
    if (path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 128
        && path[1] == QLatin1Char(':'))
        return path.size() == 2 || isSeparator(path[2]);
    return false;
}

const QString kLinkFailedMessage = QStringLiteral("Unable to open the link on this device.");

} // namespace

bool isAbsolutePdfFilePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) || isWindowsAbsolute(path);
}

EmbeddedPdfViewPage::EmbeddedPdfViewPage(QString filePath, const PdfDocumentConfig& documentConfig,
    PdfViewerControllerHolding* holder, EmbeddedPdfViewPageOptions options, QWidget* parent)
    : QWidget(parent)
    , filePath_(std::move(filePath))
    , config_(documentConfig)
    , holder_(holder)
    , options_(std::move(options))
    , visibility_(PdfViewerVisibilityScope::maybeOf(parent))
{
    setObjectName(QStringLiteral("embeddedPdfViewPage"));
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, appThemeOf(parent).colorScheme.surface);
    setPalette(surface);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Returning from here leaves viewer_ and overlay_ null, which placeOverlay() has to allow for.
    if (!isAbsolutePdfFilePath(filePath_)) {
        reportError(
            QStringLiteral("Invalid argument(s) (filePath): EmbeddedPdfViewPage requires an "
                           "absolute filesystem path.: ")
            + filePath_ + QStringLiteral(" (while preparing PDF file ") + filePath_
            + QStringLiteral(")"));
        error_ = new PdfErrorBanner(filePath_, config_, this);
        layout->addWidget(error_, 0, 0);
        return;
    }

    logPdfDownloadEvent(QStringLiteral("Opening ") + config_.pdfFileName + QStringLiteral(" from ")
        + QFileInfo(filePath_).absolutePath());
    // A page outside any visibility scope counts as visible. The value must be set before
    // applySearcherActivity() first reads it.
    visible_ = !visibility_ || visibility_->isVisible();
    const ValueNotifier<PdfPageDistribution>& distribution
        = PdfNavigationSessionState::of(config_.type).pageDistributionListenable();
    connect(&distribution, &ValueNotifierBase::changed, this,
        &EmbeddedPdfViewPage::handlePageDistributionChanged);
    // The viewer publishes its searcher only once the document is ready, so a searcher that
    // arrives later gets its activity from here.
    connect(&holder_->textSearcherListenable(), &ValueNotifierBase::changed, this,
        &EmbeddedPdfViewPage::applySearcherActivity);
    if (visibility_)
        connect(visibility_, &PdfViewerVisibilityScope::visibilityChanged, this,
            &EmbeddedPdfViewPage::handleVisibilityChanged);

    if (options_.pdfViewerBuilder) {
        viewer_ = options_.pdfViewerBuilder(this, filePath_, config_, holder_);
    } else {
        // The viewer passes this callback on in the controller's parameters, and the controller
        // belongs to the holder, so a tap may be delivered after the page is gone.
        QPointer<EmbeddedPdfViewPage> self(this);
        viewer_ = new EmbeddedPdfViewer(
            filePath_, config_, holder_,
            [self](const PdfLink& link) {
                if (self)
                    self->followLink(link);
            },
            options_.log, this);
    }
    layout->addWidget(viewer_, 0, 0);
    overlay_ = new HandbookPageIndicatorOverlay(holder_->controller(), holder_, this);
    // The overlay must stay above the viewer, which fills the same cell of the grid.
    overlay_->raise();
    // The badge stands over the viewer's page area, which settles after the page's own size.
    if (auto* widget = viewer_->findChild<PdfViewerWidget*>())
        widget->viewport()->installEventFilter(this);
    // A searcher that was in the holder before this page sends no change signal, so it is brought
    // in line once by hand.
    applySearcherActivity();
}

bool EmbeddedPdfViewPage::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the viewport's events go on to the base class and are not consumed.
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        placeOverlay();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

EmbeddedPdfViewPage::~EmbeddedPdfViewPage() = default;

void EmbeddedPdfViewPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

void EmbeddedPdfViewPage::placeOverlay()
{
    // Resize events also reach a page that has only the error banner.
    if (!overlay_)
        return;
    // Over the viewer's page area, so that the badge never sits on a scroll bar.
    QRect area = rect();
    if (const auto* widget = viewer_ ? viewer_->findChild<PdfViewerWidget*>() : nullptr) {
        const QWidget* port = widget->viewport();
        // Translates the viewport's origin into page coordinates, since the overlay is a child of
        // the page and not of the viewer.
        area = QRect(port->mapTo(this, QPoint(0, 0)), port->size());
        // Before the viewer is laid out its viewport may have no size; the whole page serves until
        // the event filter reports a better one.
        if (area.isEmpty())
            area = rect();
    }
    overlay_->setGeometry(area);
}

void EmbeddedPdfViewPage::followLink(const PdfLink& link)
{
    // The snack host is the one found when the link was tapped.
    QPointer<SnackMessageHost> host = SnackMessageHost::maybeOf(this);
    QPointer<EmbeddedPdfViewPage> self(this);
    // Opening a link may end much later, so the page, the host and the visibility are all checked
    // when the failure arrives and not when the link is tapped.
    const auto onExternalLinkFailed = [self, host] {
        if (!self || !host || !PdfViewerVisibilityScope::isVisibleNowOf(self))
            return;
        SnackMessage message;
        message.text = kLinkFailedMessage;
        message.durationMs = 4000;
        host->showMessage(std::move(message));
    };
    detach(followPdfLink(link, *holder_, onExternalLinkFailed, {options_.openUrl, options_.log}));
}

void EmbeddedPdfViewPage::handlePageDistributionChanged()
{
    // After the frame that lays the new distribution out.
    QPointer<PdfViewerController> controller = holder_->controller();
    // With this as context the call is dropped if the page dies first; the controller is checked
    // separately because it has a lifetime of its own.
    QTimer::singleShot(0, this, [controller] {
        if (controller)
            detach(fitPdfToCurrentDistribution(*controller));
    });
}

void EmbeddedPdfViewPage::handleVisibilityChanged(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // The timer carries no value: applySearcherActivity() reads visible_ when it runs. Hiding and
    // showing within one turn of the event loop therefore applies true twice and never switches
    // the searcher off.
    scheduleSearcherActivity();
}

void EmbeddedPdfViewPage::scheduleSearcherActivity()
{
    QTimer::singleShot(0, this, &EmbeddedPdfViewPage::applySearcherActivity);
}

void EmbeddedPdfViewPage::applySearcherActivity()
{
    // The holder has no searcher before a document is ready and after it is closed.
    if (const PdfTextSearcherRef& searcher = holder_->textSearcher())
        searcher->setActive(visible_);
}

} // namespace veloran
