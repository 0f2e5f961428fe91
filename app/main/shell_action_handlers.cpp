// The shell's keyboard actions: the general map, always present, and the document map,
// present while a document is shown and available.

#include "app/main/shell_action_handlers.h"

#include "app/controllers/pdf_navigation_session_state.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controllers/theme_controller_scope.h"
#include "app/controls/about_app_dialog.h"
#include "app/main/app_shell.h"
#include "app/navigation/destinations.h"
#include "app/navigation/zoom_preserving_pdf_navigation.h"
#include "app/services/pdf_download_service.h"
#include "app/theme/app_theme.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QPointer>

namespace veloran {

namespace {

// The coroutine holds its own QPointer copy, which turns null if the controller is destroyed
// before the key is pressed. A null or not yet ready controller ends the step with nothing done.
QCoro::Task<> zoomStep(QPointer<PdfViewerController> controller, bool up)
{
    if (!controller || !controller->isReady())
        co_return;
    if (up)
        co_await controller->zoomUp();
    else
        co_await controller->zoomDown();
}

// The controller must not be null here: movePage has just checked it and nothing is awaited in
// between. The holder is checked only after the await, because it can be destroyed while the page
// change is under way.
QCoro::Task<> goToPageAndSettle(
    QPointer<PdfViewerController> controller, QPointer<PdfViewerControllerHolding> holder, int page)
{
    co_await ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, page);
    if (holder)
        holder->notifyPageSettled();
}

// The target of a keyboard page move; movePage turns it into a page number from the viewer's state
// at that moment.
enum class PageMove { first, previous, next, last };

// Decided when the handler runs, so a move that makes no sense starts nothing.
QCoro::Task<> movePage(QPointer<PdfViewerController> controller,
    QPointer<PdfViewerControllerHolding> holder, PageMove move)
{
    // This is a plain function, not a coroutine, so its checks run during the call itself. A move
    // with nowhere to go hands back an already finished task, and the caller can treat both
    // outcomes alike.
    if (!controller || !controller->isReady())
        return readyTask();
    const int count = controller->pageCount();
    const std::optional<int> current = controller->currentPageNumber();
    switch (move) {
    case PageMove::first:
        return goToPageAndSettle(controller, holder, 1);
    case PageMove::last:
        return goToPageAndSettle(controller, holder, count);
    case PageMove::previous:
        // The test for an empty value comes first and guards the dereference. From page 5 this
        // goes to 4; on page 1, or with no current page, nothing happens.
        if (!current || *current <= 1)
            return readyTask();
        return goToPageAndSettle(controller, holder, *current - 1);
    case PageMove::next:
        // In a document of 10 pages, page 9 goes on to 10, while on page 10 the test 10 >= 10 ends
        // the move.
        if (!current || *current >= count)
            return readyTask();
        return goToPageAndSettle(controller, holder, *current + 1);
    }
    // Reached only if move holds none of the four enumerators; it gives every path a task to
    // return.
    return readyTask();
}

PdfActionHandler pageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder, PageMove move)
{
    // The raw pointers become QPointers when the handler is made, since the handler may be kept
    // longer than either object. The page numbers are not captured: movePage reads them afresh on
    // each run.
    return [controller = QPointer<PdfViewerController>(controller),
               holder = QPointer<PdfViewerControllerHolding>(holder),
               move] { return movePage(controller, holder, move); };
}

} // namespace

// Unlike the page handlers, the zoom handlers take no holder, because a zoom step sends no
// page-settled notice.
PdfActionHandler pdfZoomInHandler(PdfViewerController* controller)
{
    return [controller = QPointer<PdfViewerController>(controller)] {
        return zoomStep(controller, true);
    };
}

PdfActionHandler pdfZoomOutHandler(PdfViewerController* controller)
{
    return [controller = QPointer<PdfViewerController>(controller)] {
        return zoomStep(controller, false);
    };
}

PdfActionHandler pdfFirstPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::first);
}

PdfActionHandler pdfPreviousPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::previous);
}

PdfActionHandler pdfNextPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::next);
}

PdfActionHandler pdfLastPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::last);
}

// --- the shell's maps ---------------------------------------------------------------------------

AppActionCallbacks AppShell::allActions()
{
    // With no available document pdfActions() returns an empty map, so the result is then just the
    // general actions.
    AppActionCallbacks actions = generalActions();
    actions.merge(pdfActions());
    return actions;
}

AppActionCallbacks AppShell::generalActions()
{
    // The callbacks return nothing and so cannot await; the ones that start a coroutine pass its
    // task to detach. They capture the shell itself and must not be run after it is destroyed.
    AppActionCallbacks actions {
        {AppAction::quit, [this] { detach(quitApplication()); }},
        {AppAction::toggleDarkMode, [this] { toggleDarkMode(); }},
        {AppAction::settings, [this] { navigateFromShortcut(settingsDestinationIndex); }},
        {AppAction::back,
            [this] {
                // Asked when the key is pressed rather than when the map is built, so a map made
                // earlier still follows the current history.
                if (!effectiveCanGoBack())
                    return;
                // Placed after the check, so a Back that has nowhere to go leaves an open drawer
                // as it is.
                closeDrawer();
                detach(handleInAppBack());
            }},
        {AppAction::forward,
            [this] {
                // The same order as for Back: check first, then close the drawer, then move.
                if (!effectiveCanGoForward())
                    return;
                closeDrawer();
                detach(handleForward());
            }},
        {AppAction::home, [this] { navigateFromShortcut(homeDestinationIndex); }},
        {AppAction::about, [this] { detach(showAboutAppDialog(this)); }},
        {AppAction::resources,
            [this] {
                // The member is read on each key press, so the shortcut opens the sub-destination
                // that is active then, not the one active when the map was built.
                navigateFromShortcut(navigationLocationForResourcesSubDestination(
                    activeResourcesSubDestinationIndex_));
            }},
    };
    // Only finished tool pages answer their shortcut.
    for (const auto& [destination, action] : toolDestinationActions()) {
        // The destination number is used directly as an index into appDestinations(), so each
        // destination listed in toolDestinationActions() must have an entry there. An unfinished
        // page gets no key in the map at all, rather than a handler that does nothing.
        if (!appDestinations()[size_t(destination)].isToDo)
            actions[action] = [this, destination] { navigateFromShortcut(destination); };
    }
    // Open Logs Folder (8) is the hub's own action.
    for (const auto& [subDestination, action] : resourcesSubDestinationActions()) {
        // Each handler copies its own subDestination, because the loop's reference does not
        // outlast the loop.
        if (subDestination != 8)
            actions[action]
                = [this, subDestination] { navigateToResourcesSubDestination(subDestination); };
    }
    return actions;
}

// The map is bound to the document active during this call. After a switch to another document,
// handlers from an earlier map still aim at the earlier holder and controller, so the map has to
// be built again.
AppActionCallbacks AppShell::pdfActions()
{
    const std::optional<ActiveDocument> document = activeDocument();
    if (!document || !isActivePdfDocumentAvailable())
        return {};
    PdfViewerControllerHolding* holder = document->holder;
    PdfViewerController* controller = holder->controller();
    PdfNavigationSessionState* session = &PdfNavigationSessionState::of(document->type);
    // Page moves go through the holder's runSerializedNavigation, which PdfToolbarHistoryTracker
    // also uses for Back and Forward. The holder is looked at when the key is pressed; if it is
    // gone, the action does nothing.
    const auto serialized = [holder](PdfActionHandler handler) {
        return [holder = QPointer<PdfViewerControllerHolding>(holder), handler] {
            if (holder)
                detach(holder->runSerializedNavigation(handler));
        };
    };
    // The session is captured as a plain pointer, so it must outlive the handlers. The choice is
    // only remembered there; the controller is not touched from here.
    const auto distribution = [session](PdfPageDistribution value) {
        return [session, value] { session->rememberPageDistribution(value); };
    };
    // Zoom steps are started directly, outside the serialized navigation the page moves use.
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
    };
}

void AppShell::toggleDarkMode()
{
    ThemeController& theme = ThemeControllerScope::of(this);
    // The new mode is the opposite of the brightness now in effect for the shell: light passes
    // true, anything else passes false.
    detach(theme.setDarkMode(appThemeOf(this).brightness() == Brightness::light));
}

void AppShell::navigateToResourcesSubDestination(int subDestinationIndex)
{
    // Sub-destination indexes are not history locations themselves, so they are converted first.
    navigateFromShortcut(navigationLocationForResourcesSubDestination(subDestinationIndex));
}

} // namespace veloran
