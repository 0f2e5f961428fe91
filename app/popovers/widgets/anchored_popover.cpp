#include "app/popovers/widgets/anchored_popover.h"

#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"

#include <QWidget>
#include <memory>

namespace veloran {

namespace {

// The modal route that carries a popover: a transparent barrier that closes it, 200 ms in and
// out, the panel laid out next to its anchor. The route's value runs linearly; the panel grows
// with it and fades along its own curve.
class PdfNavigationPopoverRoute : public OverlayRoute
{
public:
    explicit PdfNavigationPopoverRoute(PdfNavigationPopoverRequest request)
        : OverlayRoute(Qt::transparent, true, anchoredPopoverTransitionMs)
        , m_request(std::move(request))
        , m_anchor(m_request.context)
    {
        setObjectName(QStringLiteral("anchoredPopoverRoute"));
    }

protected:
    QWidget* buildContent(QWidget* parent) override
    {
        auto* frame = new AnchoredPopoverFrame(m_anchor,
            {m_request.backgroundColor, m_request.borderColor, m_request.direction}, parent);
        QPointer<PdfNavigationPopoverRoute> self(this);
        frame->setOutsidePressHandler([self] {
            if (self && self->isCurrentRoute() && self->navigator())
                self->navigator()->maybePopRoute(self);
        });
        if (m_request.bodyBuilder)
            frame->setBody(m_request.bodyBuilder(frame));
        m_frame = frame;
        return frame;
    }

    void layoutContent(QWidget*, const QRect& area) override
    {
        if (!m_frame)
            return;
        m_frame->place(area);
        // The window's size changed (or the panel was just shown): follow the anchor again.
        m_frame->startFollowing();
    }

    void applyAnimationValue(qreal value) override
    {
        if (m_frame)
            m_frame->setTransitionValue(value);
    }

    QEasingCurve transitionCurve() const override { return QEasingCurve::Linear; }

private:
    PdfNavigationPopoverRequest m_request;
    QPointer<QWidget> m_anchor;
    QPointer<AnchoredPopoverFrame> m_frame;
};

} // namespace

QCoro::Task<QVariant> showPdfNavigationPopover(PdfNavigationPopoverRequest request)
{
    // Filled in once pushed; a click on a web view closes the popover only while it is on top.
    auto shown = std::make_shared<QPointer<OverlayRoute>>();
    WebViewClickBarrier::Release release = WebViewClickBarrier::instance().raise([shown] {
        OverlayRoute* route = shown->data();
        if (route && route->isCurrentRoute() && route->navigator())
            route->navigator()->maybePopRoute(route);
    });
    Navigator* navigator = Navigator::maybeOf(request.context);
    if (!navigator) {
        release();
        co_return QVariant();
    }
    // The navigator gives the focus back to what had it at the push: the document or web page
    // being read, so its keys work again once the popover closes (the anchors take no focus
    // on a click).
    auto route = std::make_unique<PdfNavigationPopoverRoute>(std::move(request));
    *shown = route.get();
    QCoro::Task<QVariant> closed = navigator->pushAndWait(std::move(route));
    const QVariant result = co_await std::move(closed);
    release();
    co_return result;
}

PdfNavigationPopoverRequest themedPopoverRequest(
    QWidget* anchor, const AppTheme& theme, AnchoredPopoverSide side)
{
    PdfNavigationPopoverRequest request;
    request.context = anchor;
    request.direction = side;
    request.backgroundColor = popoverBackgroundColor(theme);
    request.borderColor = popoverBorderColor(theme);
    return request;
}

bool DismissPdfNavigationPopoverAction::invoke() const
{
    Navigator* navigator = Navigator::maybeOf(m_context);
    return navigator && navigator->maybePop();
}

} // namespace veloran
