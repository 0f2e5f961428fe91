/*
 * Drives a web page's paging and zoom from a shared popover bar. State is derived from the
 * navigation controller and the zoom target; a change in either runs refresh, which enables the
 * buttons and replaces the action handlers if the state differs. Buttons and actions end in the
 * same small coroutines, which hold their targets weakly and do nothing once these are gone.
 * Buttons hand their task to the bar, while actions detach it.
 */
#include "app/web_pages/widgets/web_view_navigation_bottom_bar.h"

#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/zoom/widgets/zoom_popover_body.h"
#include "engine/async.h"

#include <QHBoxLayout>

namespace veloran {

namespace {

// The place of the document bar's layout selector: it takes no input and is not announced.
QWidget* makeDistributionPlace()
{
    auto* place = new QWidget;
    place->setObjectName(QStringLiteral("webDistributionSelectorPlace"));
    // The same size as the layout selector, so the buttons stand where they do in the document
    // bar.
    place->setFixedSize(layoutSelectorSize());
    place->setAttribute(Qt::WA_TransparentForMouseEvents);
    place->setFocusPolicy(Qt::NoFocus);
    return place;
}

// Parameters are taken by value because they live in the coroutine's frame; a reference could
// dangle once the step is suspended.
QCoro::Task<> runStep(QPointer<WebViewNavigationController> navigation, AppAction action)
{
    if (!navigation)
        co_return;
    // Only the chosen branch starts a step. The last one serves webLastPage and would also take
    // any other action, so pass only the four paging actions.
    QCoro::Task<> step = action == AppAction::webFirstPage ? navigation->scrollToEdge(false)
        : action == AppAction::webPreviousPage             ? navigation->scrollPage(false)
        : action == AppAction::webNextPage                 ? navigation->scrollPage(true)
                                                           : navigation->scrollToEdge(true);
    co_await std::move(step);
}

QCoro::Task<> setZoom(QPointer<WebViewZoomTarget> zoomTarget, double zoom)
{
    if (!zoomTarget)
        co_return;
    auto setting = zoomTarget->setZoom(zoom);
    co_await std::move(setting);
}

QCoro::Task<> showZoomPopoverFor(QPointer<QWidget> anchor, QPointer<WebViewZoomTarget> target)
{
    if (!anchor || !target)
        co_return;
    auto shown = showZoomPopover(anchor, target);
    co_await std::move(shown);
}

} // namespace

WebViewNavigationBottomBar::WebViewNavigationBottomBar(
    WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_zoomTarget(zoomTarget)
{
    setObjectName(QStringLiteral("webViewNavigationBottomBar"));
    const auto zoom = [this](bool up) {
        // Not a coroutine itself: it returns a task made elsewhere, so its captures are needed
        // only during the call. What the step needs later is copied into setZoom's parameters.
        return [this, up]() -> QCoro::Task<> {
            // Read at the press, so the step follows the zoom of that moment. At the end of the
            // zoom range there is no step and a finished task is returned.
            const WebNavigationBarState now = state();
            const std::optional<double> step = up ? now.zoomInStep : now.zoomOutStep;
            if (!step)
                return readyTask();
            return setZoom(m_zoomTarget, *step);
        };
    };
    const auto page = [navigation = m_navigation](AppAction action) {
        return [navigation, action] { return runStep(navigation, action); };
    };
    NavigationBarButtons buttons;
    buttons.lead = makeDistributionPlace();
    buttons.buttons = {{
        {AppAction::webZoomIn, zoom(true)},
        {AppAction::webZoomOut, zoom(false)},
        {AppAction::webFirstPage, page(AppAction::webFirstPage)},
        {AppAction::webPreviousPage, page(AppAction::webPreviousPage)},
        {AppAction::webNextPage, page(AppAction::webNextPage)},
        {AppAction::webLastPage, page(AppAction::webLastPage)},
    }};
    buttons.openZoomPopover = [this](QWidget* anchor) { openZoomPopover(anchor); };
    buttons.endGap = endGap;
    // actions() runs here before m_bar is set; it may use only the controller and the zoom target,
    // which the initializer list has already stored.
    m_bar = new NavigationPopoverBottomBar(std::move(buttons), actions(), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);

    if (navigation) {
        connect(navigation, &WebViewNavigationController::changed, this,
            &WebViewNavigationBottomBar::refresh);
    }
    if (zoomTarget)
        connect(zoomTarget, &ZoomTarget::changed, this, &WebViewNavigationBottomBar::refresh);
    // Must come after the bar is made, since it sets the bar's buttons.
    refresh();
}

WebViewNavigationBottomBar::~WebViewNavigationBottomBar() = default;

WebNavigationBarState WebViewNavigationBottomBar::state() const
{
    // If either object is missing or destroyed, the default state applies to paging as well as
    // zoom.
    if (!m_navigation || !m_zoomTarget)
        return {};
    const WebViewNavigationController& n = *m_navigation;
    return WebNavigationBarState::of(
        n.isReady(), n.atTop(), n.atEnd(), n.isZoomAllowed(), m_zoomTarget->zoom());
}

NavigationPopoverActionButton* WebViewNavigationBottomBar::button(AppAction action) const
{
    return m_bar->button(action);
}

// Holds entries only for what is allowed now, so an action that cannot run has no handler. Unlike
// the buttons, the zoom entries carry a fixed step, so the map has to be rebuilt when the zoom
// changes.
AppActionCallbacks WebViewNavigationBottomBar::actions() const
{
    const WebNavigationBarState now = state();
    AppActionCallbacks map;
    const QPointer<WebViewZoomTarget> zoomTarget = m_zoomTarget;
    if (now.zoomInStep)
        map[AppAction::webZoomIn]
            = [zoomTarget, step = *now.zoomInStep] { detach(setZoom(zoomTarget, step)); };
    if (now.zoomOutStep)
        map[AppAction::webZoomOut]
            = [zoomTarget, step = *now.zoomOutStep] { detach(setZoom(zoomTarget, step)); };
    const auto page = [navigation = m_navigation](AppAction action) {
        return [navigation, action] { detach(runStep(navigation, action)); };
    };
    if (now.backAllowed) {
        map[AppAction::webFirstPage] = page(AppAction::webFirstPage);
        map[AppAction::webPreviousPage] = page(AppAction::webPreviousPage);
    }
    if (now.forwardAllowed) {
        map[AppAction::webNextPage] = page(AppAction::webNextPage);
        map[AppAction::webLastPage] = page(AppAction::webLastPage);
    }
    return map;
}

void WebViewNavigationBottomBar::refresh()
{
    const WebNavigationBarState now = state();
    // The controller also reports changes that do not touch the bar; these stop here. The zoom
    // steps are part of the state, so a new step gets past this check and renews the handlers
    // below.
    if (m_shown == now)
        return;
    m_shown = now;
    m_bar->setButtonEnabled(NavigationBarButton::zoomIn, now.zoomInStep.has_value());
    m_bar->setButtonEnabled(NavigationBarButton::zoomOut, now.zoomOutStep.has_value());
    m_bar->setButtonEnabled(NavigationBarButton::firstPage, now.backAllowed);
    m_bar->setButtonEnabled(NavigationBarButton::previousPage, now.backAllowed);
    m_bar->setButtonEnabled(NavigationBarButton::nextPage, now.forwardAllowed);
    m_bar->setButtonEnabled(NavigationBarButton::lastPage, now.forwardAllowed);
    m_bar->setZoomPopoverAllowed(now.zoomPopoverAllowed);
    m_bar->handlers()->setActions(actions());
}

void WebViewNavigationBottomBar::openZoomPopover(QWidget* anchor)
{
    // Detached, as nothing here waits for the popover. The anchor and target become weak pointers
    // in the coroutine.
    detach(showZoomPopoverFor(anchor, m_zoomTarget));
}

} // namespace veloran
