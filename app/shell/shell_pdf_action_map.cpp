/*
 * Builds the callbacks for the PDF document being shown. The holder, viewer controller and session
 * state are picked when the map is built, so it must be built again once another document is
 * shown. Page moves go through the holder's serialized navigation, layout choices go to the
 * session state, and the navigation and magnifying glass actions go back to the shell.
 */
#include "app/shell/shell_pdf_action_map.h"

#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/shell/shell_action_handlers.h"
#include "app/shell/shell_controller.h"
#include "engine/async.h"

#include <QPointer>

namespace veloran {

ShellPdfActionMap::ShellPdfActionMap(ShellController& controller)
    : m_controller(controller)
{ }

AppActionCallbacks ShellPdfActionMap::actions() const
{
    const std::optional<PdfDocumentType> type = m_controller.activePdfDocumentType();
    PdfViewerControllerHolding* holder = m_controller.activePdfHolder();
    // Availability alone does not prove there is a document, since it is also true when none is
    // shown. The type is dereferenced below, so it needs its own check.
    if (!type || !holder || !m_controller.isActivePdfDocumentAvailable())
        return {};
    ShellController* shell = &m_controller;
    PdfViewerController* controller = holder->controller();
    PdfNavigationSessionState* session = &PdfNavigationSessionState::of(*type);
    const auto serialized = [holder](PdfActionHandler handler) {
        // The pointer turns null when the holder is destroyed, so a late shortcut does nothing.
        // The page handlers were also given the plain holder pointer, which makes this check
        // necessary before they run.
        return [holder = QPointer<PdfViewerControllerHolding>(holder), handler] {
            if (holder)
                detach(holder->runSerializedNavigation(handler));
        };
    };
    const auto distribution = [session](PdfPageDistribution value) {
        // Only the session state is written here; the callback does not touch the viewer
        // controller.
        return [session, value] { session->rememberPageDistribution(value); };
    };
    // Without a tab the popover opens on the one already remembered; a given tab is remembered
    // first.
    const auto navigation = [shell](std::optional<PdfNavigationTabId> tab) {
        return [shell, tab] { shell->openPdfNavigation(tab); };
    };
    // Zoom steps are started directly, outside the serialized navigation that page moves use. The
    // search tab and search field actions make the same call.
    return {
        {AppAction::verticalSinglePage, distribution(PdfPageDistribution::verticalSingle)},
        {AppAction::verticalDoublePage, distribution(PdfPageDistribution::verticalDouble)},
        {AppAction::horizontalSinglePage, distribution(PdfPageDistribution::horizontalSingle)},
        {AppAction::zoomIn, [handler = pdfZoomInHandler(controller)] { detach(handler()); }},
        {AppAction::zoomOut, [handler = pdfZoomOutHandler(controller)] { detach(handler()); }},
        {AppAction::firstPage, serialized(pdfFirstPageHandler(controller, holder))},
        {AppAction::previousPage, serialized(pdfPreviousPageHandler(controller, holder))},
        {AppAction::nextPage, serialized(pdfNextPageHandler(controller, holder))},
        {AppAction::lastPage, serialized(pdfLastPageHandler(controller, holder))},
        {AppAction::pdfNavigation, navigation(std::nullopt)},
        {AppAction::pdfSearchTab, navigation(PdfNavigationTabId::search)},
        {AppAction::pdfTableOfContentTab, navigation(PdfNavigationTabId::tableOfContent)},
        {AppAction::pdfThumbnailsTab, navigation(PdfNavigationTabId::thumbnails)},
        {AppAction::pdfSearchField, navigation(PdfNavigationTabId::search)},
        {AppAction::pdfMagnifyingGlass, [shell] { shell->toggleMagnifyingGlass(); }},
    };
}

} // namespace veloran
