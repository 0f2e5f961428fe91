/*
 * Connects a document's navigation popover with its session state and its viewer. Opening one
 * makes a request whose body builder runs later; the builder reads the session for the starting
 * tab and distribution, and the body's signals write the user's picks back to it. The next popover
 * for the same document type thus starts where the last one ended.
 */
#include "app/shell/widgets/pdf_navigation_popover_launch.h"

#include "app/navigation_popover/widgets/pdf_navigation_popover_body.h"
#include "app/popovers/widgets/anchored_popover.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/shell/shell_action_handlers.h"
#include "app/widgets/app_theme.h"
#include "engine/async.h"

namespace veloran {

PdfNavigationPopoverConfig pdfNavigationPopoverConfig(
    PdfDocumentType type, PdfViewerControllerHolding* holder, PdfPageLogFunction log)
{
    // The configuration keeps a pointer into this session state, so the state must outlive the
    // popover. The holder is used unchecked here; openPdfNavigationPopover tests it first.
    PdfNavigationSessionState* session = &PdfNavigationSessionState::of(type);
    PdfViewerController* controller = holder->controller();
    PdfNavigationPopoverConfig config;
    config.initialTab = session->tab();
    config.initialPageDistribution = session->pageDistribution();
    config.onZoomIn = pdfZoomInHandler(controller);
    config.onZoomOut = pdfZoomOutHandler(controller);
    config.onFirstPage = pdfFirstPageHandler(controller, holder);
    config.onLastPage = pdfLastPageHandler(controller, holder);
    config.onPreviousPage = pdfPreviousPageHandler(controller, holder);
    config.onNextPage = pdfNextPageHandler(controller, holder);
    config.controller = controller;
    config.holder = holder;
    config.pageDistributionListenable = &session->pageDistributionListenable();
    config.log = std::move(log);
    return config;
}

void openPdfNavigationPopover(QWidget* anchor, PdfDocumentType type,
    PdfViewerControllerHolding* holder, PdfPageLogFunction log)
{
    if (!anchor || !holder)
        return;
    PdfNavigationPopoverRequest request
        = themedPopoverRequest(anchor, appThemeOf(anchor), AnchoredPopoverSide::bottom);
    // The body reads the remembered tab when it is built.
    request.bodyBuilder = [type, holder = QPointer<PdfViewerControllerHolding>(holder),
                              log = std::move(log)](QWidget* parent) -> QWidget* {
        // The document's page may be gone by the time the body is built; the QPointer is then null
        // and no body is made.
        if (!holder)
            return nullptr;
        auto* body
            = new PdfNavigationPopoverBody(pdfNavigationPopoverConfig(type, holder, log), parent);
        // The session remembers the picks (and applies the distribution) for the next popover.
        PdfNavigationSessionState* session = &PdfNavigationSessionState::of(type);
        // The body is also the context object, so both connections end with it.
        QObject::connect(body, &PdfNavigationPopoverBody::tabChosen, body,
            [session](PdfNavigationTabId tab) { session->rememberTab(tab); });
        QObject::connect(body, &PdfNavigationPopoverBody::pageDistributionChosen, body,
            [session](PdfPageDistribution distribution) {
                session->rememberPageDistribution(distribution);
            });
        return body;
    };
    // The request is moved into the detached task, which needs nothing more from this call's
    // stack.
    detach(showPdfNavigationPopover(std::move(request)));
}

} // namespace veloran
