#include "app/web_pages/widgets/web_view_navigation_bottom_bar.h"

#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"
#include "app/reader/widgets/pdf_distribution_selector.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/zoom/widgets/zoom_popover_body.h"
#include "engine/async.h"

#include <QHBoxLayout>

namespace veloran {

namespace {

const NavigationPopoverBarEntry zoomButtonEntries[] = {
    {AppAction::webZoomIn, IconGlyph {0xE8FF}, "Zoom In"},
    {AppAction::webZoomOut, IconGlyph {0xE900}, "Zoom Out"},
};
const NavigationPopoverBarEntry pagingButtonEntries[] = {
    {AppAction::webFirstPage, IconGlyph {0xE5DC}, "First Page"},
    {AppAction::webPreviousPage, IconGlyph {0xF46B, true}, "Previous Page"},
    {AppAction::webNextPage, IconGlyph {0xF46A, true}, "Next Page"},
    {AppAction::webLastPage, IconGlyph {0xE5DD, true}, "Last Page"},
};

// The document bar's selector, kept only for its size: it takes no input and is not announced.
QWidget* makeDistributionPlace()
{
    auto* place = new QWidget;
    place->setObjectName(QStringLiteral("webDistributionSelectorPlace"));
    auto* selector = new PdfDistributionSelector(place);
    place->setFixedSize(selector->sizeHint());
    selector->hide();
    place->setAttribute(Qt::WA_TransparentForMouseEvents);
    place->setFocusPolicy(Qt::NoFocus);
    return place;
}

QCoro::Task<> runStep(QPointer<WebViewNavigationController> navigation, AppAction action)
{
    if (!navigation)
        co_return;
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
    QWidget* distributionPlace = makeDistributionPlace();

    QList<QWidget*> zoomButtons;
    for (const NavigationPopoverBarEntry& entry : zoomButtonEntries) {
        NavigationPopoverActionButton::Config button;
        button.action = {entry.icon, QString::fromUtf8(entry.label), entry.action};
        const bool up = entry.action == AppAction::webZoomIn;
        button.onPressed = [this, up]() -> QCoro::Task<> {
            const WebNavigationBarState now = state();
            const std::optional<double> step = up ? now.zoomInStep : now.zoomOutStep;
            if (!step)
                return readyTask();
            return setZoom(m_zoomTarget, *step);
        };
        button.popoverHint = QStringLiteral("Hold or right-click to set the zoom.");
        auto* widget = new NavigationPopoverActionButton(std::move(button));
        m_buttons.append(widget);
        zoomButtons.append(widget);
    }
    QList<QWidget*> pagingButtons;
    for (const NavigationPopoverBarEntry& entry : pagingButtonEntries) {
        NavigationPopoverActionButton::Config button;
        button.action = {entry.icon, QString::fromUtf8(entry.label), entry.action};
        button.onPressed = [navigation = m_navigation, action = entry.action] {
            return runStep(navigation, action);
        };
        auto* widget = new NavigationPopoverActionButton(std::move(button));
        m_buttons.append(widget);
        pagingButtons.append(widget);
    }
    m_bar = new NavigationPopoverBottomBar(actions(),
        {distributionPlace, navigationPopoverBarGap(groupGap),
            new NavigationPopoverButtonGroup(zoomButtons), navigationPopoverBarGap(groupGap),
            new NavigationPopoverButtonGroup(pagingButtons), navigationPopoverBarGap(endGap)},
        this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);

    if (navigation) {
        connect(navigation, &WebViewNavigationController::changed, this,
            &WebViewNavigationBottomBar::refresh);
    }
    if (zoomTarget)
        connect(zoomTarget, &ZoomTarget::changed, this, &WebViewNavigationBottomBar::refresh);
    refresh();
}

WebViewNavigationBottomBar::~WebViewNavigationBottomBar() = default;

WebNavigationBarState WebViewNavigationBottomBar::state() const
{
    if (!m_navigation || !m_zoomTarget)
        return {};
    const WebViewNavigationController& n = *m_navigation;
    return WebNavigationBarState::of(
        n.isReady(), n.atTop(), n.atEnd(), n.isZoomAllowed(), m_zoomTarget->zoom());
}

NavigationPopoverActionButton* WebViewNavigationBottomBar::button(AppAction action) const
{
    for (NavigationPopoverActionButton* b : m_buttons) {
        if (b->config().action.action == action)
            return b;
    }
    return nullptr;
}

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
    if (m_shown == now)
        return;
    m_shown = now;
    for (NavigationPopoverActionButton* b : m_buttons) {
        const AppAction action = b->config().action.action;
        NavigationPopoverActionButton::Config config = b->config();
        config.enabled = action == AppAction::webZoomIn ? now.zoomInStep.has_value()
            : action == AppAction::webZoomOut           ? now.zoomOutStep.has_value()
            : action == AppAction::webFirstPage || action == AppAction::webPreviousPage
            ? now.backAllowed
            : now.forwardAllowed;
        const bool zoom = action == AppAction::webZoomIn || action == AppAction::webZoomOut;
        if (zoom) {
            config.onOpenPopover = now.zoomPopoverAllowed ? std::function<void(QWidget*)>(
                                       [this](QWidget* anchor) { openZoomPopover(anchor); })
                                                          : std::function<void(QWidget*)>();
        }
        b->setConfig(std::move(config));
    }
    m_bar->handlers()->setActions(actions());
}

void WebViewNavigationBottomBar::showEvent(QShowEvent* event)
{
    // The bar is built before it is placed under its theme.
    for (NavigationPopoverActionButton* b : m_buttons)
        b->setConfig(b->config());
    QWidget::showEvent(event);
}

void WebViewNavigationBottomBar::openZoomPopover(QWidget* anchor)
{
    detach(showZoomPopoverFor(anchor, m_zoomTarget));
}

} // namespace veloran
