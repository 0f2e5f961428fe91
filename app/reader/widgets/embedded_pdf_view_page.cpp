/*
 * Shows one PDF file in a panel and ties it to the state around it. The constructor checks the
 * path, gets a viewer from the given builder or makes an EmbeddedPdfViewer, and puts a page badge
 * in front. From then on signals drive the work: a new distribution leads to a fit, a change of
 * visibility or of the published searcher leads to applySearcherActivity(), and a tapped link goes
 * to followLink(). The badge is not in the layout, so placeOverlay() has to follow the size and
 * place of the page and of the viewer's viewport.
 */
#include "app/reader/widgets/embedded_pdf_view_page.h"

#include "app/common/error_reporter.h"
#include "app/documents/pdf_download_log.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/pdf_zoom_target.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_viewer.h"
#include "app/reader/widgets/pdf_page_indicator_overlay.h"
#include "app/reader/widgets/pdf_viewer_banners.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/shown_content_focus.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QShowEvent>
#include <QTimer>

namespace veloran {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Decides from the first three characters at most. "C:" and "C:/a.pdf" pass, but "C:a.pdf" fails,
// because without a separator it is relative to the current folder of that drive. "docs/a.pdf"
// fails because its second character is not a colon.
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

const QString linkFailedMessage = QStringLiteral("Unable to open the link on this device.");

} // namespace

bool isAbsolutePdfFilePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) || isWindowsAbsolute(path);
}

// The visibility scope is looked up from the parent once, here, so a page moved under another
// scope later keeps following the first. The holder is kept as a plain pointer that the slots use
// without a test: it must not be null for an absolute path and must outlive the page.
EmbeddedPdfViewPage::EmbeddedPdfViewPage(QString filePath, const PdfDocumentConfig& documentConfig,
    PdfViewerControllerHolding* holder, EmbeddedPdfViewPageOptions options, QWidget* parent)
    : QWidget(parent)
    , m_filePath(std::move(filePath))
    , m_config(documentConfig)
    , m_holder(holder)
    , m_options(std::move(options))
    , m_visibility(PdfViewerVisibilityScope::maybeOf(parent))
{
    setObjectName(QStringLiteral("embeddedPdfViewPage"));
    setAutoFillBackground(true);
    // The surface behind the banners and around the viewer follows the theme.
    followTheme(this, [this](const AppTheme& theme) {
        // Starts from the current palette, so that a theme change replaces the window colour and
        // leaves the other roles alone.
        QPalette surface = palette();
        surface.setColor(QPalette::Window, theme.colorScheme.surface);
        setPalette(surface);
    });
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Returning early leaves m_viewer and m_overlay null and makes none of the connections below.
    // That is why showEvent() and placeOverlay() test these pointers first.
    if (!isAbsolutePdfFilePath(m_filePath)) {
        reportError(
            QStringLiteral("Invalid argument(s) (filePath): EmbeddedPdfViewPage requires an "
                           "absolute filesystem path.: ")
            + m_filePath + QStringLiteral(" (while preparing PDF file ") + m_filePath
            + QStringLiteral(")"));
        m_error = new PdfErrorBanner(m_filePath, m_config, this);
        layout->addWidget(m_error, 0, 0);
        return;
    }

    logPdfDownloadEvent(QStringLiteral("Opening ") + m_config.pdfFileName + QStringLiteral(" from ")
        + QFileInfo(m_filePath).absolutePath());
    // Set before the signal is connected, because handleVisibilityChanged() compares later reports
    // with this value. A page without a scope counts as visible.
    m_visible = !m_visibility || m_visibility->isVisible();
    const ValueNotifier<PdfPageDistribution>& distribution
        = PdfNavigationSessionState::of(m_config.type).pageDistributionListenable();
    connect(&distribution, &ValueNotifierBase::changed, this,
        &EmbeddedPdfViewPage::handlePageDistributionChanged);
    connect(&m_holder->textSearcherListenable(), &ValueNotifierBase::changed, this,
        &EmbeddedPdfViewPage::applySearcherActivity);
    if (m_visibility)
        connect(m_visibility, &PdfViewerVisibilityScope::visibilityChanged, this,
            &EmbeddedPdfViewPage::handleVisibilityChanged);

    // Link taps are connected for the page's own viewer alone. A widget from pdfViewerBuilder has
    // to handle its links itself.
    if (m_options.pdfViewerBuilder) {
        m_viewer = m_options.pdfViewerBuilder(this, m_filePath, m_config, m_holder);
    } else {
        auto* viewer = new EmbeddedPdfViewer(m_filePath, m_config, m_holder, m_options.log, this);
        connect(viewer, &EmbeddedPdfViewer::linkTapped, this, &EmbeddedPdfViewPage::followLink);
        m_viewer = viewer;
    }
    layout->addWidget(m_viewer, 0, 0);
    m_overlay = new HandbookPageIndicatorOverlay(m_holder->controller(), m_holder, this);
    m_overlay->raise();
    // The badge stands over the viewer's page area, which settles after the page's own size.
    if (auto* widget = m_viewer->findChild<PdfViewerWidget*>()) {
        widget->viewport()->installEventFilter(this);
        markShownContentFocus(widget);
    }
    // The holder may already have a searcher, and the connection made above reports later changes
    // only.
    applySearcherActivity();
}

void EmbeddedPdfViewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window shown again after it was minimised keeps its own focus.
    if (event->spontaneous() || !m_viewer)
        return;
    focusShownContentSoon(m_viewer->findChild<PdfViewerWidget*>());
}

// Observes the viewport without consuming anything: the base class returns false, so the events
// still reach their target.
bool EmbeddedPdfViewPage::eventFilter(QObject* watched, QEvent* event)
{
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

// The returned function can be called many times: it keeps the options and copies them into each
// page it makes. The parent comes first in its arguments but last in the constructor's.
PdfViewerBuilder EmbeddedPdfViewPage::builder(EmbeddedPdfViewPageOptions options)
{
    return [options = std::move(options)](QWidget* parent, const QString& filePath,
               const PdfDocumentConfig& documentConfig, PdfViewerControllerHolding* holder) {
        return new EmbeddedPdfViewPage(filePath, documentConfig, holder, options, parent);
    };
}

void EmbeddedPdfViewPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

void EmbeddedPdfViewPage::placeOverlay()
{
    if (!m_overlay)
        return;
    // Over the viewer's page area, so that the badge never sits on a scroll bar.
    QRect area = rect();
    // With a viewport of 785 by 600 at the left of an 800 by 600 page, the badge gets 785 by 600
    // and the 15 pixels of the scroll bar stay free.
    if (const auto* widget = m_viewer ? m_viewer->findChild<PdfViewerWidget*>() : nullptr) {
        const QWidget* port = widget->viewport();
        area = QRect(port->mapTo(this, QPoint(0, 0)), port->size());
        // A viewport that has not been laid out yet can be empty. The whole page serves until its
        // resize event brings the real area.
        if (area.isEmpty())
            area = rect();
    }
    m_overlay->setGeometry(area);
}

void EmbeddedPdfViewPage::followLink(const PdfLink& link)
{
    // The snack host is the one found when the link was tapped.
    QPointer<SnackMessageHost> host = SnackMessageHost::maybeOf(this);
    QPointer<EmbeddedPdfViewPage> self(this);
    // The failure may be reported after the page or the snack host is gone, hence the guarded
    // pointers. The address is copied as text, so the callback does not depend on the link
    // reference.
    const auto onExternalLinkFailed = [self, host, address = link.url.toString()] {
        if (!self || !host || !PdfViewerVisibilityScope::isVisibleNowOf(self))
            return;
        // With the address, to copy and open by other means.
        showUnopenedTargetMessage(host, linkFailedMessage, address);
    };
    detach(
        followPdfLink(link, *m_holder, onExternalLinkFailed, {m_options.openUrl, m_options.log}));
}

void EmbeddedPdfViewPage::handlePageDistributionChanged()
{
    // After the frame that lays the new distribution out.
    QPointer<PdfViewerController> controller = m_holder->controller();
    // The page connected to the notifier before its own viewer did, so this slot runs before the
    // viewer has applied the new parameters. A fit made directly would measure the old layout; the
    // zero timer lets the other slots finish first. The timer is dropped if the page is destroyed.
    QTimer::singleShot(0, this, [controller] {
        if (controller)
            detach(fitPdfToCurrentDistribution(*controller));
    });
}

void EmbeddedPdfViewPage::handleVisibilityChanged(bool visible)
{
    // A repeated report of the same state schedules nothing.
    if (visible == m_visible)
        return;
    m_visible = visible;
    scheduleSearcherActivity();
}

// m_visible is read when the timer fires, not now. If the panel is hidden and shown again before
// that, two calls run and both apply the final value, true.
void EmbeddedPdfViewPage::scheduleSearcherActivity()
{
    QTimer::singleShot(0, this, &EmbeddedPdfViewPage::applySearcherActivity);
}

void EmbeddedPdfViewPage::applySearcherActivity()
{
    if (const PdfTextSearcherRef& searcher = m_holder->textSearcher())
        searcher->setActive(m_visible);
}

} // namespace veloran
